/*
 * Registers the test functions once per process beside the library's own and initialises the Mok
 * registries. The fixture helpers then fill the variable pool, the function pool and the program,
 * which the constructor ties together. InitializeReady must run before an operation executes. The
 * test functions leave what they saw in the static atomics of RecordedAddresses for the tests to
 * read.
 */
#include "scriptfixture.h"

#include "cyclesystem.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/gen/vgenerator.h"

#include <chrono>
#include <thread>

namespace {

class TestLoop : public orvane::Function {
public:
    using Function::Function;
    Type* New() const override { return new TestLoop(mpDefinition); }

protected:
    // Each round calls the loop callback before counting, so mLoopRounds counts only the rounds
    // whose callback returned. If the callback throws, the loop stops there and r is never
    // written. With n = 3 and no break, r becomes 3 after at least 3 ms.
    void DoExecute() override
    {
        const long long rounds = Param<orvane::Integer>(0)->CValue();
        RecordedAddresses::mLoopRounds = 0;
        for (long long k = 0; k < rounds; ++k) {
            orvane::LoopCallback();
            ++RecordedAddresses::mLoopRounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Param<orvane::Integer>(1)->CValue(rounds);
    }
};

class TestThrow : public orvane::Function {
public:
    using Function::Function;
    Type* New() const override { return new TestThrow(mpDefinition); }

protected:
    // Tests expect this message back as the failed operation's state detail.
    void DoExecute() override { throw orvane::Exception("TestThrow", "thrown on purpose", 1); }
};

class TestRecord : public orvane::Function {
public:
    using Function::Function;
    Type* New() const override { return new TestRecord(mpDefinition); }

protected:
    // Records the addresses of the objects handed over, so tests can tell a variable's own object
    // from another one; then adds a state "written" to io and makes o a copy of g.
    void DoExecute() override
    {
        RecordedAddresses::mIn = ParamValue(0);
        RecordedAddresses::mInOut = ParamValue(1);
        RecordedAddresses::mOut = ParamValue(2);
        auto* in = Param<orvane::vGenerator>(0);
        auto* io = Param<orvane::vGenerator>(1);
        io->InsState("written");
        Param<orvane::vGenerator>(2)->Assign(*in);
    }
};

// One variant per signature; an empty list gives a function without variants, as TestNoVariant
// needs. The definition goes into the global registry, and nothing here deletes it.
void Register(const std::string& name, std::vector<orvane::Signature> variants,
              orvane::FunctionDefinition::Factory factory)
{
    auto* definition = new orvane::FunctionDefinition(name);
    definition->Section("Testing");
    for (const auto& variant : variants)
        definition->AppendVariant(variant);
    definition->SetFactory(std::move(factory));
    orvane::FunctionRegistry::G()->Insert(definition);
}

template <class F>
orvane::FunctionDefinition::Factory FactoryOf()
{
    return [](const orvane::FunctionDefinition* definition) -> orvane::Function* { return new F(definition); };
}

} // namespace

void ScriptTest::SetUpTestSuite()
{
    // The flag keeps registration to once per process when several suites built on this fixture
    // each run SetUpTestSuite.
    static bool done = false;
    if (done)
        return;
    done = true;
    orvane::LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti");
    orvane::Signature loop("Rounds");
    loop.Append("n", "Integer", orvane::Parameter::In);
    loop.Append("r", "Integer", orvane::Parameter::Out);
    Register("TestLoop", {loop}, FactoryOf<TestLoop>());
    orvane::Signature thrower("Plain");
    thrower.Append("g", "Generator", orvane::Parameter::In);
    thrower.Append("r", "Generator", orvane::Parameter::Out);
    Register("TestThrow", {thrower}, FactoryOf<TestThrow>());
    Register("TestNoVariant", {}, FactoryOf<TestThrow>());
    orvane::Signature record("Three");
    record.Append("g", "Generator", orvane::Parameter::In);
    record.Append("io", "Generator", orvane::Parameter::InOut);
    record.Append("o", "Generator", orvane::Parameter::Out);
    Register("TestRecord", {record}, FactoryOf<TestRecord>());
    // Initialised last, once the orvane registry holds both the library's and the test functions.
    MokRegisterModels();
    MokTypeRegistry::Initialise();
    MokFunctionRegistry::Initialise();
}

WspVariable* ScriptTest::AddVariable(const QString& name, const QString& type, orvane::Type* value, bool visual)
{
    // Appended at the end of the pool, then renamed. Every variable made here starts persistent,
    // so callers that want it clearable call Persistent(false) afterwards.
    const int row = mVariables.InsertType(mVariables.Size(), type);
    mVariables.RenameAt(row, name);
    WspVariable* variable = mVariables.At(row);
    variable->Visual(visual);
    if (value) {
        variable->OrvaneObject(value);
        variable->Commit();
    }
    variable->Persistent(true);
    return variable;
}

void ScriptTest::AddFactory()
{
    // Machine1 and BufferSpec share beta_1, and Machine2 and BufferSpec share alpha_2, so
    // composing all three synchronises on those events.
    AddVariable("Machine1", "System", NewCycleSystem({"Idle", "Busy"}, {"alpha_1", "beta_1"}, {"alpha_1"}));
    AddVariable("Machine2", "System", NewCycleSystem({"Idle", "Busy"}, {"alpha_2", "beta_2"}, {"alpha_2"}));
    AddVariable("BufferSpec", "System", NewCycleSystem({"Empty", "Full"}, {"beta_1", "alpha_2"}, {"alpha_2"}));
}

ScrOperation* ScriptTest::AddOperation(const QString& function)
{
    return mProgram.At(mProgram.Insert(mProgram.Size(), function));
}

WspFunction* ScriptTest::AddLuaFunction(const QString& name, const QString& code,
                                        const std::vector<orvane::Signature>& signatures)
{
    WspFunction* function = mFunctions.At(mFunctions.Append());
    function->Name(name);
    auto* model = qobject_cast<MokLuaModel*>(function->Model());
    model->Signatures(signatures);
    model->Code(code);
    return function;
}

orvane::Signature ScriptTest::IntegerInOut(const std::string& name)
{
    orvane::Signature signature(name);
    signature.Append("a", "Integer", orvane::Parameter::In);
    signature.Append("r", "Integer", orvane::Parameter::Out);
    return signature;
}

orvane::vGenerator* ScriptTest::GeneratorOf(const QString& name)
{
    WspVariable* variable = mVariables.At(name);
    // Null when no variable has the name or when its object is not a vGenerator.
    return variable ? dynamic_cast<orvane::vGenerator*>(variable->OrvaneObject()) : nullptr;
}

void ScriptTest::InitializeReady()
{
    // Tests call this again before each Execute, so variables bound or made since the last call
    // are marked ready too.
    for (int row = 0; row < mProgram.Size(); ++row)
        mProgram.At(row)->Initialize();
    for (int row = 0; row < mVariables.Size(); ++row)
        mVariables.At(row)->ScriptReady(true);
}
