// The variable's record in the pool section, its linked file and the core-library files it
// is imported from and exported to.
#include "workspace/wspvariable.h"

#include "workspace/wsplinkedfile.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/base/type.h"

#include <QDir>

#include <memory>

namespace {

const char* const kDialogState = "importFileDialog";

std::string RecordLabel(const QString& label)
{
    return label.isEmpty() ? std::string("Variable") : MokStyle::StrFromQStr(label);
}

// The chosen file, empty when the dialog was cancelled.
QString AskOrvaneFile(MokFileRequest::Kind kind, const QString& title, const QStringList& filters)
{
    MokFileRequest request;
    request.mKind = kind;
    request.mTitle = title;
    request.mFilters = filters;
    request.mDefaultSuffix = "gen";
    request.mSettingsKey = kDialogState;
    const QStringList files = MokPrompt::G()->Files(request);
    return files.size() == 1 ? files.first() : QString();
}

void ShowFileError(const QString& text, const QString& file, const orvane::Exception& exception)
{
    const QString reason = exception.Message().empty() ? QString("token mismatch")
                                                       : MokStyle::QStrFromStr(exception.Message());
    MokPrompt::Warning("Kelnora", text.arg(file), "libORVANE Error: " + reason);
}

} // namespace

void WspVariable::NameObject()
{
    if (mModel)
        mModel->OrvaneName(mName);
    if (mPlainObject)
        mPlainObject->Name(MokStyle::StrFromQStr(mName));
    // A read may have changed the value, a rename its name.
    DropLuaCopy();
}

void WspVariable::WriteValue(orvane::TokenWriter& writer)
{
    TakeLuaValue();
    // A value handed over and not yet committed is the newest one.
    if (mModel && !mPlainObject)
        mModel->Write(writer);
    else if (mCurrentObject)
        mCurrentObject->Write(writer, "", nullptr);
}

void WspVariable::ReadValue(orvane::TokenReader& reader)
{
    if (mModel)
        mModel->Read(reader);
    else if (mPlainObject)
        mPlainObject->Read(reader, "", nullptr);
    NameObject();
}

void WspVariable::DoWrite(orvane::TokenWriter& writer, const QString& label)
{
    const std::string section = RecordLabel(label);
    writer.WriteBegin(section);
    writer.WriteString(MokStyle::StrFromQStr(mName));
    writer.WriteString(MokStyle::StrFromQStr(mOrvaneType));
    if (mVisual)
        writer.WriteOption("Visual");
    if (mShown)
        writer.WriteOption("Shown");
    if (mPlant)
        writer.WriteOption("Plant");
    if (mSupervisor)
        writer.WriteOption("Supervisor");
    if (HasFile()) {
        writer.WriteBegin("File");
        writer.WriteString(MokStyle::StrFromQStr(LinkText(DirectoryOf(writer.FileName()), mFilename, mLinkText)));
        writer.WriteEnd("File");
        // The record holds the link, never the file: the file is written only when the
        // user saves the variable, so a project save leaves unchanged, discarded and
        // unticked values' files as they are.
    }
    if (mPersistent) {
        writer.WriteBegin("Value");
        WriteValue(writer);
        writer.WriteEnd("Value");
    }
    writer.WriteEnd(section);
}

void WspVariable::DoRead(orvane::TokenReader& reader, const QString& label)
{
    const std::string section = RecordLabel(label);
    mOrvaneType.clear();
    mFilename.clear();
    mLinkText.clear();
    mPlant = false;
    mSupervisor = false;
    mVisual = false;
    mShown = false;
    mPersistent = false;
    Clear();
    reader.ReadBegin(section);
    const QString name = MokStyle::QStrFromStr(reader.ReadString());
    const QString type = MokStyle::QStrFromStr(reader.ReadString());
    // A value of a type this program does not know cannot be read, nor written back: the
    // pool keeps the record as it stands.
    if (!MokTypeRegistry::Exists(type))
        throw orvane::Exception("WspVariable::DoRead()", "unknown type \"" + MokStyle::StrFromQStr(type) + "\" " +
                                                             reader.FileLine(), 50);
    Name(name);
    // Its tip once the value is in.
    if (type != mOrvaneType) {
        TakeType(type);
        Modified(true);
    }
    // The flags may follow the value: a visual variable's value is read into its model,
    // which must exist before. An elementary value is never visual.
    if (!Elementary()) {
        const orvane::TokenReader::Position flags = reader.Tell();
        while (!reader.Eos(section)) {
            const orvane::Token& token = reader.Get();
            if (token.IsOption() && token.StringValue() == "Visual" && !mVisual) {
                mVisual = true;
                Allocate();
            } else if (token.IsBegin()) {
                reader.ReadEnd(std::string(token.StringValue()));
            }
        }
        reader.Seek(flags);
    }
    // What the File and Value sections hold beyond what a save writes again makes the pool
    // keep the record as it stands.
    const auto unread = [&reader](const orvane::Token& token, const char* what) {
        throw orvane::Exception("WspVariable::DoRead()", std::string(what) + " " + token.Str() + " " +
                                                             reader.FileLine(), 50);
    };
    while (!reader.Eos(section)) {
        orvane::Token token;
        reader.Peek(token);
        if (token.IsOption()) {
            const std::string& option = token.StringValue();
            if (option == "Plant")
                mPlant = true;
            else if (option == "Supervisor")
                mSupervisor = true;
            else if (option == "Shown")
                mShown = true;
            else if (option == "Visual" && !Elementary())
                mVisual = true;
            reader.Get(token);
        } else if (token.IsBegin("File")) {
            reader.ReadBegin("File");
            const QString file = MokStyle::QStrFromStr(reader.ReadString());
            if (!reader.Eos("File"))
                unread(reader.Peek(), "unexpected token");
            reader.ReadEnd("File");
            // An absolute path stays as it is; a relative one is taken from the project's
            // place. An empty name links nothing (it would name the project's directory).
            if (!file.trimmed().isEmpty())
                Filename(QDir(DirectoryOf(reader.FileName())).absoluteFilePath(file));
            mLinkText = file;
        } else if (token.IsBegin("Value")) {
            reader.ReadBegin("Value");
            ReadValue(reader);
            if (!reader.Eos("Value"))
                unread(reader.Peek(), "unexpected token");
            reader.ReadEnd("Value");
            mPersistent = true;
        } else if (token.IsBegin()) {
            // Passing over it would drop it on the next save: the pool keeps the record.
            throw orvane::Exception("WspVariable::DoRead()", "unknown section <" + token.StringValue() + "> " +
                                                                 reader.FileLine(), 50);
        } else {
            reader.Get(token);
        }
    }
    reader.ReadEnd(section);
    ToolTip();
    Modified(false);
    EmitProperties();
}

void WspVariable::DoExportFile(const QString& file, const QString&)
{
    orvane::TokenWriter writer(MokStyle::LfnFromQStr(file));
    WriteValue(writer);
    writer.Close();
}

// The type a linked file declares (its top marker's ftype, else a label that names a
// type) must be one the variable's value can hold: the next save would drop what it
// cannot (a System's event flags in a Generator, a timed generator's clocks in a System).
// A file that declares nothing is read as it is. The timed generator is no registered
// type, as no variable holds one, but its files name it by their label all the same.
void WspVariable::CheckFileType(orvane::TokenReader& reader) const
{
    orvane::Token top;
    if (!reader.Peek(top) || !top.IsBegin())
        return;
    const orvane::TypeRegistry* registry = orvane::TypeRegistry::G();
    std::string declared = top.AttributeStringValue("ftype");
    if (declared.empty() && (registry->Exists(top.StringValue()) || top.StringValue() == "TimedGenerator"))
        declared = top.StringValue();
    const std::string own = MokStyle::StrFromQStr(mOrvaneType);
    if (declared.empty() || declared == own)
        return;
    if (registry->Exists(declared) && registry->Exists(own)) {
        const std::unique_ptr<orvane::Type> file(registry->NewObject(declared));
        const std::unique_ptr<orvane::Type> value(registry->NewObject(own));
        if (file->Cast(value.get()))
            return;
    }
    throw orvane::Exception("WspVariable::DoImportFile()", reader.FileName() + " holds a value of type \"" +
                                                               declared + "\", which the variable of type \"" +
                                                               own + "\" cannot hold");
}

void WspVariable::DoImportFile(const QString& file, const QString&)
{
    {
        orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
        CheckFileType(reader);
        ReadValue(reader);
    }
    mLoadNotes = WspLinkedFileNotRead(file, [this](orvane::TokenWriter& writer) { WriteValue(writer); });
    ToolTip();
}

void WspVariable::ReadOrvaneFile(const QString& file)
{
    if (mModel)
        mModel->ImportFile(file);
    else if (mPlainObject)
        mPlainObject->Read(MokStyle::LfnFromQStr(file), "", nullptr);
    else
        throw orvane::Exception("WspVariable::ImportOrvaneFile()", "variable " +
                                MokStyle::StrFromQStr(mName) + " has no value of a known type");
    NameObject();
}

void WspVariable::WriteOrvaneFile(const QString& file)
{
    TakeLuaValue();
    if (mModel && !mPlainObject)
        mModel->ExportFile(file);
    else if (mCurrentObject)
        mCurrentObject->Write(MokStyle::LfnFromQStr(file), "", nullptr);
    else
        throw orvane::Exception("WspVariable::ExportOrvaneFile()", "variable " +
                                MokStyle::StrFromQStr(mName) + " has no value of a known type");
}

void WspVariable::ImportDone()
{
    if (mScriptState == ScriptFromFile)
        mScriptReady = true;
    ToolTip();
    Modified(false);
}

int WspVariable::ImportOrvaneFile(const QString& file, QString* reason)
{
    int result = 0;
    try {
        ReadOrvaneFile(file);
    } catch (const orvane::Exception& exception) {
        result = 1;
        if (reason)
            *reason = MokStyle::QStrFromStr(exception.Message());
    }
    if (result == 0)
        ImportDone();
    else {
        ToolTip();
        Modified(false);
    }
    return result;
}

int WspVariable::ExportOrvaneFile(const QString& file)
{
    try {
        WriteOrvaneFile(file);
    } catch (const orvane::Exception&) {
        return 1;
    }
    return 0;
}

int WspVariable::UserImport()
{
    if (!mVisual)
        return 0;
    const QString file = AskOrvaneFile(
        MokFileRequest::OpenFile, QString("Import Orvane File as %1").arg(mOrvaneType),
        {"ORVANE Generators (*.gen)", "ORVANE Alphabets (*.alph)", "ORVANE XML format (*.otx)",
         "Text Files (*.txt)", "Any File (*.*)"});
    if (file.isEmpty())
        return 1;
    try {
        ReadOrvaneFile(file);
    } catch (const orvane::Exception& exception) {
        ShowFileError("Cannot read file %1", file, exception);
        return 1;
    }
    ImportDone();
    return 0;
}

int WspVariable::UserExport()
{
    if (!mVisual)
        return 0;
    const QString file = AskOrvaneFile(
        MokFileRequest::SaveFile, QString("Export Variable as Orvane File of %1").arg(mOrvaneType),
        {"Orvane Generators (*.gen)", "Orvane Alphabets (*.alph)", "Orvane XML format (*.otx)",
         "Text Files (*.txt)", "Any File (*.*)"});
    if (file.isEmpty())
        return 1;
    try {
        WriteOrvaneFile(file);
    } catch (const orvane::Exception& exception) {
        ShowFileError("Cannot write file %1", file, exception);
        return 1;
    }
    return 0;
}
