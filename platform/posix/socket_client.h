// The socket connections under the names the POSIX adapter and its users
// have always called them by.
#pragma once

#include "platform/socket_client.h"

namespace ktr::port::posix {

using port::CloseSocket;
using port::ConnectSocket;
using port::IsSocketPortName;
using port::kRawPrinterPort;
using port::kSocketPortPrefix;
using port::ParseSocketAddress;
using port::ParseSocketPort;
using port::ReceiveSome;
using port::SendAll;
using port::SocketAddress;

} // namespace ktr::port::posix
