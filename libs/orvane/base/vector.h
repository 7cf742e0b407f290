#pragma once

#include "type.h"

#include <memory>
#include <string>
#include <vector>

namespace orvane {

// A vector of core objects of one element type, owned by the vector. Registered vector
// types ("GeneratorVector", "EventSetVector") are instances of TBaseVector.
class vBaseVector : public Type {
public:
    vBaseVector() = default;
    vBaseVector(const vBaseVector& other);
    ~vBaseVector() override;

    void Clear() override;
    std::size_t Size() const { return mElements.size(); }
    const Type& At(std::size_t i) const;
    Type& At(std::size_t i);
    // Appends a copy; throws when the element type does not accept obj.
    void PushBack(const Type& obj);
    // Takes obj over; throws when the element type does not accept it.
    void Append(Type* obj);
    void Erase(std::size_t i);
    // Takes element i out of the vector and hands it to the caller; throws for a bad index.
    std::unique_ptr<Type> Release(std::size_t i);
    // The element-type check: true when obj can be an element of this vector.
    bool IsElementType(const Type& obj) const;
    const Type& ElementPrototype() const { return *Prototype(); }
    std::string ElementTag() const;
    // Private copies of the elements.
    Type* PrivateCopy() const override;

protected:
    virtual const Type* Prototype() const = 0;
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

    std::vector<std::unique_ptr<Type>> mElements;
};

template <class T>
class TBaseVector : public vBaseVector {
public:
    Type* New() const override { return new TBaseVector; }
    Type* Copy() const override { return new TBaseVector(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TBaseVector*>(other); }
    // A dynamic cast: the sets reach Type through a virtual base.
    const T& At(std::size_t i) const { return dynamic_cast<const T&>(vBaseVector::At(i)); }
    T& At(std::size_t i) { return dynamic_cast<T&>(vBaseVector::At(i)); }

protected:
    const Type* Prototype() const override
    {
        static const T prototype;
        return &prototype;
    }
};

} // namespace orvane
