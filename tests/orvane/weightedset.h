/*
 * Gives each element of a set a numeric weight. Weight is an attribute type that reads and writes
 * one integer inside its own token section. Weighted wraps any set class so that its attribute
 * calls look the weight up in a map keyed by element index. Elements without an entry answer with
 * a shared default weight of 0.
 */
#pragma once

#include "orvane/containers/baseset.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <map>

// An element attribute that holds a number; 0 is its default.
class Weight : public orvane::AttributeVoid {
public:
    explicit Weight(long long value = 0) : mValue(value) {}
    // New makes a fresh weight of 0 while Copy keeps the value; Cast answers null when the other
    // object is no Weight.
    orvane::Type* New() const override { return new Weight; }
    orvane::Type* Copy() const override { return new Weight(*this); }
    const orvane::Type* Cast(const orvane::Type* other) const override { return dynamic_cast<const Weight*>(other); }
    // Only 0 counts as default, the same value the constructor uses when given none.
    bool IsDefault() const override { return mValue == 0; }
    long long mValue;

protected:
    // The reference form of dynamic_cast throws std::bad_cast when src is no Weight, since it
    // cannot answer null.
    void DoAssign(const orvane::Type& src) override { mValue = dynamic_cast<const Weight&>(src).mValue; }
    void DoRead(orvane::TokenReader& tr, const std::string& label, const orvane::Type*) override
    {
        // Without a label the section is named Weight; DoRead expects the begin and end labels
        // that DoWrite emits, so a label given on write must be given on read too.
        std::string section = label.empty() ? "Weight" : label;
        tr.ReadBegin(section);
        mValue = tr.ReadInteger();
        tr.ReadEnd(section);
    }
    void DoWrite(orvane::TokenWriter& tw, const std::string& label, const orvane::Type*) const override
    {
        std::string section = label.empty() ? "Weight" : label;
        tw.WriteBegin(section);
        tw.WriteInteger(mValue);
        tw.WriteEnd(section);
    }
};

// A set with one weight per element: what an attributed set plugs into the token format
// of the core's sets through the attribute interface.
template <class Set>
class Weighted : public Set {
public:
    const orvane::AttributeVoid* Attributep() const override { return &mDefault; }
    const orvane::AttributeVoid& Attribute(const orvane::Idx& e) const override
    {
        auto pos = mWeights.find(e);
        // Elements never assigned answer with mDefault, so reading a weight never adds a map
        // entry.
        return pos == mWeights.end() ? mDefault : pos->second;
    }
    // operator[] first creates a zero weight for a new element, and Assign then copies attr's
    // value into it.
    void Attribute(const orvane::Idx& e, const orvane::Type& attr) override { mWeights[e].Assign(attr); }
    using Set::Attribute;

    // Works for every element, falling back to 0 through mDefault.
    long long WeightOf(orvane::Idx e) const { return dynamic_cast<const Weight&>(Attribute(e)).mValue; }

    Weight mDefault;
    std::map<orvane::Idx, Weight> mWeights;
};
