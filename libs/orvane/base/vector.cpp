/*
 * A vector of polymorphic elements it owns through unique_ptr, each of which must pass
 * Prototype()->Cast. PushBack copies an object and Append adopts one, and both refuse a mismatch.
 * Reading makes each element with Prototype()->New() and reads it under ElementTag, and writing
 * uses the same tag, so the two forms match. Copies are deep, through each element's Copy or
 * PrivateCopy.
 */
#include "vector.h"
#include "exception.h"
#include "registry.h"
#include "tokenreader.h"
#include "tokenwriter.h"

namespace orvane {

vBaseVector::vBaseVector(const vBaseVector& other) : Type(other)
{
    // Copy is virtual, so each copied element keeps its dynamic class.
    for (const auto& element : other.mElements)
        mElements.emplace_back(element->Copy());
}

vBaseVector::~vBaseVector() = default;

void vBaseVector::Clear()
{
    mElements.clear();
}

const Type& vBaseVector::At(std::size_t i) const
{
    if (i >= mElements.size())
        throw Exception("vBaseVector::At", "index out of range", IdOutOfRange);
    return *mElements[i];
}

Type& vBaseVector::At(std::size_t i)
{
    if (i >= mElements.size())
        throw Exception("vBaseVector::At", "index out of range", IdOutOfRange);
    return *mElements[i];
}

bool vBaseVector::IsElementType(const Type& obj) const
{
    return Prototype()->Cast(&obj) != nullptr;
}

void vBaseVector::PushBack(const Type& obj)
{
    if (!IsElementType(obj))
        throw Exception("vBaseVector::PushBack", "element type mismatch", IdWrongType);
    mElements.emplace_back(obj.Copy());
}

void vBaseVector::Append(Type* obj)
{
    // Ownership is taken before the check, so obj is deleted when the check throws; a null pointer
    // also throws.
    std::unique_ptr<Type> owned(obj);
    if (!obj || !IsElementType(*obj))
        throw Exception("vBaseVector::Append", "element type mismatch", IdWrongType);
    mElements.push_back(std::move(owned));
}

void vBaseVector::Erase(std::size_t i)
{
    if (i >= mElements.size())
        throw Exception("vBaseVector::Erase", "index out of range", IdOutOfRange);
    mElements.erase(mElements.begin() + std::ptrdiff_t(i));
}

std::unique_ptr<Type> vBaseVector::Release(std::size_t i)
{
    if (i >= mElements.size())
        throw Exception("vBaseVector::Release", "index out of range", IdOutOfRange);
    // Moved out first; erase then removes the empty slot and shifts later elements down by one.
    std::unique_ptr<Type> element = std::move(mElements[i]);
    mElements.erase(mElements.begin() + std::ptrdiff_t(i));
    return element;
}

Type* vBaseVector::PrivateCopy() const
{
    // New() of the dynamic class must yield a vBaseVector for this cast to hold; the elements are
    // copied with PrivateCopy, not Copy.
    std::unique_ptr<vBaseVector> copy(static_cast<vBaseVector*>(New()));
    for (const auto& element : mElements)
        copy->mElements.emplace_back(element->PrivateCopy());
    return copy.release();
}

std::string vBaseVector::ElementTag() const
{
    std::string name = OrvaneTypeName(*Prototype());
    // Falls back to "Element" when the prototype's name is empty.
    return name.empty() ? std::string("Element") : name;
}

void vBaseVector::DoAssign(const Type& src)
{
    auto* v = dynamic_cast<const vBaseVector*>(&src);
    if (!v)
        return;
    // Elements this vector's prototype does not accept are skipped, not refused: from a source of
    // 3 elements with 1 mismatch, 2 are kept. Assign has already cleared this vector.
    for (const auto& element : v->mElements)
        if (IsElementType(*element))
            mElements.emplace_back(element->Copy());
}

bool vBaseVector::DoEqual(const Type& other) const
{
    auto* v = dynamic_cast<const vBaseVector*>(&other);
    if (!v || v->mElements.size() != mElements.size())
        return false;
    for (std::size_t i = 0; i < mElements.size(); ++i)
        if (!mElements[i]->Equal(*v->mElements[i]))
            return false;
    return true;
}

void vBaseVector::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = XBeginTag(label, "Vector");
    tr.ReadBegin(tag);
    std::string elementTag = ElementTag();
    // Elements are read until Eos reports the end of the section; an element whose read throws is
    // never appended.
    while (!tr.Eos(tag)) {
        std::unique_ptr<Type> element(Prototype()->New());
        element->Read(tr, elementTag);
        mElements.push_back(std::move(element));
    }
    tr.ReadEnd(tag);
}

void vBaseVector::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = XBeginTag(label, "Vector");
    tw.WriteBegin(tag);
    std::string elementTag = ElementTag();
    // Every element is written under the same tag that DoRead expects.
    for (const auto& element : mElements)
        element->Write(tw, elementTag);
    tw.WriteEnd(tag);
}

} // namespace orvane
