#pragma once

#include "orvane/base/token.h"
#include "workspace/wspreadnote.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class WspPool;

namespace orvane {
class TokenReader;
class TokenWriter;
}

// One section of a project file with its owner's operations: Clear brings the owner to
// the state of a new project, Read reads the section at the reader's position (its begin
// marker included), Write writes it. A section without operations has no owner yet: the
// file keeps it as read and writes it back in its place.
struct KelProjectSection {
    QString mLabel;
    std::function<void()> mClear;
    std::function<void(orvane::TokenReader&)> mRead;
    std::function<void(orvane::TokenWriter&)> mWrite;
    // What the owner's last read did not take in; none when not set.
    std::function<WspReadNotes()> mNotes;
    // The tokens the owner keeps as read since its last read; none when not set.
    std::function<QList<const WspReadTokens*>()> mKeptTokens;
    // Written on a line of its own.
    bool mNewLine = true;
    // Without owner: written empty when no file held it.
    bool mAlways = false;
};

// A component's section: the owner clears, reads and writes it.
template <class Owner>
KelProjectSection OwnerSection(const QString& label, Owner* owner)
{
    KelProjectSection section;
    section.mLabel = label;
    section.mClear = [owner] { owner->Clear(); };
    section.mRead = [owner](orvane::TokenReader& reader) { owner->Read(reader); };
    section.mWrite = [owner](orvane::TokenWriter& writer) { owner->Write(writer); };
    return section;
}

// A component's section whose owner also tells what its last read did not take in.
template <class Owner>
KelProjectSection NotingSection(const QString& label, Owner* owner)
{
    KelProjectSection section = OwnerSection(label, owner);
    section.mNotes = [owner] { return owner->ReadNotes(); };
    section.mKeptTokens = [owner] { return WspKeptTokens(owner->ReadNotes()); };
    return section;
}

// A pool's section, under the pool's own label.
KelProjectSection PoolSection(WspPool* pool);

// The layout of a project file: one section "Project" (attributes application and version)
// holding the sections of the project's components in the order they were added. The
// first section must also come first in a file; the others may follow in any order and
// repeat (each read replaces the one before). Sections of no component, and repetitions
// of the first one, are kept as read and written back behind the section they followed.
// A token between sections that begins none is skipped alone. Errors travel as
// orvane::Exception.
class KelProjectFile {
public:
    // A section of a label already added takes the earlier one's place: an owner takes
    // over a section that was kept until then.
    void Add(const KelProjectSection& section);

    // Every owner clears, the last added first: a component goes before the ones it was
    // built on (the script's operations before the functions and variables they use).
    void Clear();
    void Read(const QString& fileName);
    // A failed write leaves the previous file as it was.
    void Write(const QString& fileName);
    // What the last read did not take in, of the file and of every section, by line.
    WspReadNotes Notes() const;
    // What the file and every section keep as read since the last read.
    QList<const WspReadTokens*> KeptTokens() const;

    static const char* const msApplication;
    static const char* const msVersion;

private:
    // The index of the section of that label; -1 for none.
    int IndexOf(const QString& label) const;

    QList<KelProjectSection> mSections;
    // The tokens of the sections without owner, as last read.
    QHash<QString, WspReadTokens> mKept;
    // The file's own notes: skipped tokens, and kept sections placed behind the section
    // they followed.
    WspReadNotes mNotes;
    // What the last read did not know on the marker of "Project", and the text after its
    // end: both written back as they were.
    std::vector<std::pair<std::string, std::string>> mAttributes;
    std::string mAfterEnd;
};
