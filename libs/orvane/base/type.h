#pragma once

#include <string>

namespace orvane {

class TokenReader;
class TokenWriter;
class TypeDefinition;

// Base of every core object. Read and Write work on a reader, a writer or a file name;
// an empty label means the object's own section. Writing to a file puts the attributes
// ftype="<registered type>" and name="<object name>" on the top begin marker.
class Type {
public:
    Type() = default;
    Type(const Type&) = default;
    virtual ~Type();

    virtual Type* New() const;
    virtual Type* Copy() const;
    // A copy that shares no data with this object or its sharing group, so that another
    // thread may use it alone. Making it writes into the group's bookkeeping: call it in
    // the thread that holds this object.
    virtual Type* PrivateCopy() const;
    // other as an object of this class, or null.
    virtual const Type* Cast(const Type* other) const;
    virtual void Clear();
    // Tolerant across classes: what cannot be carried over leaves this object cleared.
    virtual Type& Assign(const Type& src);
    virtual Type& operator=(const Type& src);
    virtual bool Equal(const Type& other) const;
    virtual bool operator==(const Type& other) const;
    virtual bool operator!=(const Type& other) const;
    virtual void Name(const std::string& name);
    virtual const std::string& Name() const;
    virtual void XWrite(TokenWriter& tw, const std::string& label = "", const Type* context = nullptr) const;

    void Read(TokenReader& tr, const std::string& label = "", const Type* context = nullptr);
    void Read(const std::string& fileName, const std::string& label = "", const Type* context = nullptr);
    void FromString(const std::string& text, const std::string& label = "", const Type* context = nullptr);
    void Write(TokenWriter& tw, const std::string& label = "", const Type* context = nullptr) const;
    void Write(const std::string& fileName, const std::string& label = "", const Type* context = nullptr) const;
    void DWrite(TokenWriter& tw, const std::string& label = "", const Type* context = nullptr) const;
    void SWrite(TokenWriter& tw) const;

    // The token form, a debug form and a short statistics text.
    std::string ToString(const std::string& label = "", const Type* context = nullptr) const;
    std::string ToText(const std::string& label = "", const Type* context = nullptr) const;
    std::string ToDText(const std::string& label = "", const Type* context = nullptr) const;
    std::string ToSText() const;

    virtual const TypeDefinition* TypeDefinitionp() const;
    virtual const std::string& TypeName() const;

protected:
    virtual void DoAssign(const Type& src);
    virtual bool DoEqual(const Type& other) const;
    virtual void DoRead(TokenReader& tr, const std::string& label, const Type* context);
    virtual void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const;
    virtual void DoXWrite(TokenWriter& tw, const std::string& label, const Type* context) const;
    virtual void DoDWrite(TokenWriter& tw, const std::string& label, const Type* context) const;
    virtual void DoSWrite(TokenWriter& tw) const;
    // The label of the object's own section: label when given, else the type name.
    std::string XBeginTag(const std::string& label, const std::string& fallback) const;
};

// Elementary value types.
template <class V>
class Elementary : public Type {
public:
    Elementary() = default;
    explicit Elementary(const V& value) : mCValue(value) {}

    const V& CValue() const { return mCValue; }
    void CValue(const V& value) { mCValue = value; }

    void Clear() override { mCValue = V(); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const Elementary*>(other); }

protected:
    void DoAssign(const Type& src) override
    {
        if (auto* e = dynamic_cast<const Elementary*>(&src))
            mCValue = e->mCValue;
    }
    bool DoEqual(const Type& other) const override
    {
        auto* e = dynamic_cast<const Elementary*>(&other);
        return e && e->mCValue == mCValue;
    }

    V mCValue{};
};

class Boolean : public Elementary<bool> {
public:
    using Elementary::Elementary;
    Type* New() const override { return new Boolean; }
    Type* Copy() const override { return new Boolean(*this); }

protected:
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

class Integer : public Elementary<long long> {
public:
    using Elementary::Elementary;
    Type* New() const override { return new Integer; }
    Type* Copy() const override { return new Integer(*this); }

protected:
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

class String : public Elementary<std::string> {
public:
    using Elementary::Elementary;
    Type* New() const override { return new String; }
    Type* Copy() const override { return new String(*this); }

protected:
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

} // namespace orvane
