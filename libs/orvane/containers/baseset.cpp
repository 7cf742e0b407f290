/*
 * Turns an object's run-time class name into readable text for error messages, and explicitly
 * instantiates the set of indices.
 */
#include "orvane/containers/baseset.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace orvane {

std::string TypeText(const Type& obj)
{
    const char* mangled = typeid(obj).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    // When demangling fails, the mangled name is returned; std::free releases the demangled
    // buffer.
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

template class TBaseSet<Idx>;

} // namespace orvane
