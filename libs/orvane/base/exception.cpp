#include "exception.h"

namespace orvane {

Exception::Exception(const std::string& whoami, const std::string& message, unsigned int id,
                     bool mute)
    : mWhoami(whoami), mMessage(message), mId(id), mMute(mute)
{
    // what() returns this text; for example, "LoopCallback: break on application request".
    mWhat = mWhoami + ": " + mMessage;
}

} // namespace orvane
