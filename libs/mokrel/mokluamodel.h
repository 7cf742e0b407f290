#pragma once

#include "mokmodel.h"

#include <vector>

namespace orvane {
class LuaFunctionDefinition;
class Signature;
} // namespace orvane

// The model of a Lua function definition ("LuaFunctionDefinition") or of a Lua script
// ("LuaPlainScript"). Code, documentation and signatures change as undoable edits; code
// is compiled, not run, when it is committed: a syntax error highlights its line and goes
// out as the error message "error in Lua script: <name>: line N: ...". Any line highlight
// shows as the editor's error marker; a run-time error is marked the same way by whoever
// catches it (MarkError). A mark goes when the code changes.
//
// Its record is the object's section inside a section of its own, "MokLuaFunctionDefinition"
// or "MokLuaPlainScript"; the bare object section, as variables of these types were saved,
// reads as well. An imported file names the object: its stored name without a "Prefix::",
// or the file's base name when it stores none. A ".lua" file that is no "LuaPlainScript"
// token file is taken as Lua source.
class MokLuaModel : public MokModel {
    Q_OBJECT
public:
    explicit MokLuaModel(const QString& type, QObject* parent = nullptr);

    MokView* NewView(QWidget* parent = nullptr) override;
    void Read(orvane::TokenReader& tr) override;
    void Write(orvane::TokenWriter& tw) const override;
    void ImportFile(const QString& fileName) override;

    bool IsPlainScript() const;
    QString SectionLabel() const;
    orvane::LuaFunctionDefinition* Definition() const;

    QString Code() const;
    // Takes the code as one edit when it differs, then compiles it.
    void Code(const QString& code);
    QString Documentation() const;
    void Documentation(const QString& text);
    // Replaces the variants; a parameter type the core does not know is refused.
    bool Signatures(const std::vector<orvane::Signature>& variants);
    // 0 when the code compiles, else the line of its syntax error (highlighted, reported).
    int Compile();
    // Marks the line of an error found in the code as it is now (0: takes every mark
    // away); the mark stays until the code changes.
    void MarkError(int line);
    // The function (chunk) and line that an error message of the Lua binding names
    // ("error in Lua script: <name>: line N: ..."); false when it names no line.
    static bool ErrorLocation(const QString& message, QString* chunk, int* line);

private:
    bool IsLuaSource(const QString& fileName) const;

    QString mMarkedCode;
};
