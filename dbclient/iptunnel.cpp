// Socket tunnel descriptors: lists, object count and socket error texts.
#include "dbclient/iptunnel.h"

#include "foundation/cp1251.h"
#include "foundation/syserr.h"

std::string WinSockErrText(std::int32_t code) {
  switch (code) {
    case 10004: return "Abort by WSACancelBlockingCall";
    case 10014: return "Namelen does not match sockaddr";
    case 10022: return "Socket allready or not assigned";
    case 10024: return "No free descriptors";
    case 10035: return "Not channels need to connections";
    case 10036: return "Was locked by any WinSocket function";
    case 10038: return "Current parametr is not socket descriptor";
    case 10041: return "Protocol does not match socket type";
    case 10043: return "Invalid protocol";
    case 10044: return "Socket type doesn not match address type";
    case 10045: return "Not support this socket type";
    case 10047: return "Invalid address type";
    case 10048: return "Distenation address allready  in use";
    case 10050: return "Net software is falured";
    case 10052: return "Необходимо сбросить соединение"_w;
    case 10053: return "Сбой из-за слишком большой задержки"_w;
    case 10054: return "Сброс соединения удаленным узлом"_w;
    case 10055: return "No anought memory for buffer";
    case 10056: return "Socket is not turn on";
    case 10057: return "Socket is not connect";
    case 10058: return "Сокет был закрыт функцией shutdouwn"_w;
    case 10060: return "Тайм-аут соединения с удаленным узлом"_w;
    case 10061: return "Невозможно установить соединение"_w;
    case 10093: return "WinSock was not initialised";
    default: return "Untexted error " + std::to_string(code);
  }
}

void TChnDscr::IncQbj(std::int32_t n) {
  std::lock_guard<std::mutex> lk(FCQbj);
  FQbj += n;
}

std::int32_t TChnDscr::GetQbj() {
  std::lock_guard<std::mutex> lk(FCQbj);
  return FQbj;
}

void TChnDscr::WProtErr(const std::string& s) {
  WProt("Error: " + s + " (" + WinSockErrText(static_cast<std::int32_t>(SysLastError())) + ")");
}
