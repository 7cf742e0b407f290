#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace orvane {
class TokenReader;
class TokenWriter;
}

// One section of a project file with its owner's operations: Clear brings the owner to
// the state of a new project, Read reads the section at the reader's position (its begin
// marker included), Write writes it.
struct KelProjectSection {
    QString mLabel;
    std::function<void()> mClear;
    std::function<void(orvane::TokenReader&)> mRead;
    std::function<void(orvane::TokenWriter&)> mWrite;
    // Written on a line of its own.
    bool mNewLine = true;
};

// The layout of a project file: one section "Project" (attributes application and version)
// holding the sections of the project's components in the order they were added. The
// first section must also come first in a file; the others may follow in any order and
// repeat (each read replaces the one before). Sections without owner, and repetitions of
// the first one, are skipped whole. The first token that is no section begin ends the
// sections. Errors travel as orvane::Exception.
class KelProjectFile {
public:
    void Add(const KelProjectSection& section);

    // Every owner clears, in the order added.
    void Clear();
    void Read(const QString& fileName);
    // A failed write leaves the previous file as it was.
    void Write(const QString& fileName);

    static const char* const msApplication;
    static const char* const msVersion;

private:
    const KelProjectSection* Find(const QString& label) const;

    QList<KelProjectSection> mSections;
};
