#include "kelprojectfile.h"

#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

const char* const KelProjectFile::msApplication = "Kelnora";
const char* const KelProjectFile::msVersion = "0.76";

namespace {

const std::string kProject = "Project";

// The section at the reader's position, from its begin marker to its end marker.
std::vector<orvane::Token> ReadWhole(orvane::TokenReader& reader)
{
    std::vector<orvane::Token> tokens;
    const int level = reader.Level();
    orvane::Token token;
    do {
        reader.Get(token);
        tokens.push_back(token);
    } while (reader.Level() > level);
    return tokens;
}

} // namespace

KelProjectSection PoolSection(WspPool* pool)
{
    return OwnerSection(pool->Label(), pool);
}

void KelProjectFile::Add(const KelProjectSection& section)
{
    for (KelProjectSection& present : mSections) {
        if (present.mLabel == section.mLabel) {
            present = section;
            mKept.remove(section.mLabel);
            return;
        }
    }
    mSections.append(section);
}

void KelProjectFile::Clear()
{
    mKept.clear();
    for (int i = mSections.size() - 1; i >= 0; --i)
        if (mSections.at(i).mClear)
            mSections.at(i).mClear();
}

const KelProjectSection* KelProjectFile::Find(const QString& label) const
{
    for (int i = 1; i < mSections.size(); ++i)
        if (mSections.at(i).mLabel == label)
            return &mSections.at(i);
    return nullptr;
}

void KelProjectFile::Read(const QString& fileName)
{
    orvane::TokenReader reader(MokStyle::LfnFromQStr(fileName));
    reader.ReadBegin(kProject);
    if (mSections.isEmpty())
        throw orvane::Exception("KelProjectFile::Read()", "no component reads a project");
    mKept.clear();
    for (int i = mSections.size() - 1; i > 0; --i)
        if (mSections.at(i).mClear)
            mSections.at(i).mClear();
    // The first section reads its own begin marker, so a file that starts with another
    // section fails right here.
    mSections.first().mRead(reader);
    orvane::Token token;
    while (!reader.Eos(kProject)) {
        reader.Peek(token);
        if (!token.IsBegin())
            break;
        const std::string label = token.StringValue();
        const KelProjectSection* section = Find(MokStyle::QStrFromStr(label));
        if (section && section->mRead) {
            section->mRead(reader);
        } else if (section) {
            mKept.insert(section->mLabel, ReadWhole(reader));
        } else {
            reader.ReadBegin(label);
            reader.ReadEnd(label);
        }
    }
    reader.ReadEnd(kProject);
}

void KelProjectFile::Write(const QString& fileName)
{
    orvane::TokenWriter writer(MokStyle::LfnFromQStr(fileName));
    orvane::Token begin;
    begin.SetBegin(kProject);
    begin.InsAttributeString("application", msApplication);
    begin.InsAttributeString("version", msVersion);
    writer.Write(begin);
    for (const KelProjectSection& section : mSections) {
        if (section.mNewLine)
            writer.WriteString("\n");
        if (section.mWrite) {
            section.mWrite(writer);
        } else if (mKept.contains(section.mLabel)) {
            for (const orvane::Token& token : mKept.value(section.mLabel))
                writer.Write(token);
        } else if (section.mAlways) {
            writer.WriteBegin(MokStyle::StrFromQStr(section.mLabel));
            writer.WriteEnd(MokStyle::StrFromQStr(section.mLabel));
        }
    }
    writer.WriteEnd(kProject);
    writer.Close();
}
