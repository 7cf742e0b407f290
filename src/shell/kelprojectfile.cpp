#include "kelprojectfile.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

const char* const KelProjectFile::msApplication = "Kelnora";
const char* const KelProjectFile::msVersion = "0.76";

namespace {
const std::string kProject = "Project";
}

void KelProjectFile::Add(const KelProjectSection& section)
{
    mSections.append(section);
}

void KelProjectFile::Clear()
{
    for (const KelProjectSection& section : mSections)
        section.mClear();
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
    for (int i = 1; i < mSections.size(); ++i)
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
        if (const KelProjectSection* section = Find(MokStyle::QStrFromStr(label))) {
            section->mRead(reader);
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
        section.mWrite(writer);
    }
    writer.WriteEnd(kProject);
    writer.Close();
}
