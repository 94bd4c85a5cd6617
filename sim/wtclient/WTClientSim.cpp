// Tag client library backed by the simulated PLC (`kapro-sim plc`). The PLC's address comes from
// KAPRO_SIM_PLC ("host:port", default 127.0.0.1:48400); the machine name, when not empty, replaces
// the host. Each connection is one TCP connection speaking text lines:
//   GET <item>          -> VAL <text> | ERR <message>
//   SET <item> <text>   -> OK | ERR <message>
// A call returns 0 on success and -1 on failure (a lost PLC, an unknown item).
#include "reading/TagClientAbi.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// C linkage keeps the exported names unmangled, and default visibility keeps them exported even
// when the library is built with hidden symbols.
#define KAPRO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Connection {
    int fd = -1;
    std::map<std::int32_t, std::string> items; // item handle -> item name
};

std::mutex g_lock; // guards g_connections and the next handles
std::map<std::int32_t, Connection> g_connections;
std::int32_t g_nextConnection = 1;
std::int32_t g_nextItem = 1;

int connectTo(const std::string& machine) {
    std::string address = std::getenv("KAPRO_SIM_PLC") ? std::getenv("KAPRO_SIM_PLC") : "127.0.0.1:48400";
    const auto colon = address.rfind(':');
    std::string host = address.substr(0, colon);
    const std::string port = colon == std::string::npos ? "48400" : address.substr(colon + 1);
    // The machine name replaces the host alone; the port still comes from the address.
    if (!machine.empty())
        host = machine;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    const int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // Two seconds for each blocking send or receive. Reads and writes of tags hold g_lock while
    // they wait, so without a limit a PLC that stops answering would block the calls on other
    // connections too. On Linux the send timeout also bounds connect, which is why it is set
    // first.
    timeval timeout{2, 0};
    if (fd >= 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
    const bool ok = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    // The address passed to connect lies inside this list, so the list is freed only after the
    // attempt.
    freeaddrinfo(found);
    if (!ok && fd >= 0)
        close(fd);
    return ok ? fd : -1;
}

// Sends one request line and reads the answer line; empty on a lost connection.
std::string request(int fd, const std::string& line) {
    const std::string out = line + "\n";
    // MSG_NOSIGNAL makes a write to a closed connection return an error; otherwise SIGPIPE would
    // by default end the whole process. A partial send counts as a lost connection.
    if (send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
        return {};
    std::string answer;
    char c = 0;
    // Reading byte by byte takes nothing beyond the newline, so no leftover has to be kept between
    // calls. A close or timeout before the newline discards the partial answer.
    while (recv(fd, &c, 1, 0) == 1) {
        if (c == '\n')
            return answer;
        answer += c;
    }
    return {};
}

// The caller must hold g_lock for as long as it uses the pointer, since _DisconnectOPC erases the
// entry under that lock.
Connection* find(std::int32_t connection) {
    auto it = g_connections.find(connection);
    return it == g_connections.end() ? nullptr : &it->second;
}

} // namespace

KAPRO_EXPORT std::int32_t _ConnectOPC(const char* machine, const char* server, std::int32_t) {
    const int fd = connectTo(machine ? machine : "");
    if (fd < 0)
        return -1;
    // The handshake needs no lock: the socket is not in the map yet, so no other call can reach
    // it. The handle is given out only once the PLC has answered OK.
    if (request(fd, std::string("SERVER ") + (server ? server : "")).rfind("OK", 0) != 0) {
        close(fd);
        return -1;
    }
    std::lock_guard guard(g_lock);
    g_connections[g_nextConnection].fd = fd;
    return g_nextConnection++;
}

// Groups hold no state here: every known connection gets group 1, and 0 means the connection is
// unknown. The other calls ignore the group they receive.
KAPRO_EXPORT std::int32_t _AddOPCGroup(std::int32_t connection, const char*, std::int32_t*, float*) {
    std::lock_guard guard(g_lock);
    return find(connection) ? 1 : 0;
}

// Nothing is sent to the PLC, so an item name it does not know fails at the first read or write,
// not here. Item handles start at 1 and are numbered across all connections, which leaves 0 free
// for failure.
KAPRO_EXPORT std::int32_t _AddOPCItem(std::int32_t connection, std::int32_t, const char* item) {
    std::lock_guard guard(g_lock);
    Connection* c = find(connection);
    if (!c || !item)
        return 0;
    c->items[g_nextItem] = item;
    return g_nextItem++;
}

KAPRO_EXPORT std::int32_t _WriteOPCItem(std::int32_t connection, std::int32_t, std::int32_t item,
                                        const KaproTagVariant* value, std::int32_t) {
    // Held through the exchange, so that two threads cannot mix their requests and answers on one
    // socket.
    std::lock_guard guard(g_lock);
    Connection* c = find(connection);
    if (!c || !c->items.count(item) || !value)
        return -1;
    // Kind 1 sends the integer in decimal; other kinds send the text field, which must be
    // zero-terminated.
    const std::string text = value->kind == 1 ? std::to_string(value->integer) : std::string(value->text);
    return request(c->fd, "SET " + c->items[item] + " " + text) == "OK" ? 0 : -1;
}

KAPRO_EXPORT std::int32_t _ReadOPCItem(std::int32_t connection, std::int32_t, std::int32_t item,
                                       KaproTagVariant* value, std::int64_t* fileTime,
                                       std::int32_t* quality) {
    std::lock_guard guard(g_lock);
    Connection* c = find(connection);
    if (!c || !c->items.count(item) || !value)
        return -1;
    const std::string answer = request(c->fd, "GET " + c->items[item]);
    if (answer.rfind("VAL ", 0) != 0)
        return -1;
    *value = KaproTagVariant{};
    // The value is returned as text even when it is a number: "VAL 12.5" yields "12.5".
    value->kind = 2;
    // Copies at most one byte less than the field holds; the last byte stays zero from the reset
    // above, so a longer answer is cut but still terminated.
    std::strncpy(value->text, answer.c_str() + 4, sizeof value->text - 1);
    if (fileTime) // 100 ns ticks since 1 Jan 1601
        *fileTime = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                            .count() *
                        10 +
                    116444736000000000LL;
    if (quality)
        *quality = 192; // good
    return 0;
}

// For 1 Jan 1970 the tick count is 116444736000000000, which is 134774 days; less 109205 this
// gives 25569.
KAPRO_EXPORT double _ConvertFileTimeToVBDate(std::int64_t fileTime) {
    // Days since 30 Dec 1899 (UTC); 109205 days lie between 1 Jan 1601 and that date.
    return static_cast<double>(fileTime) / 864000000000.0 - 109205.0;
}

KAPRO_EXPORT std::int32_t _RemoveOPCItem(std::int32_t connection, std::int32_t, std::int32_t item) {
    std::lock_guard guard(g_lock);
    Connection* c = find(connection);
    // erase returns how many entries it removed, so removing the same item twice fails the second
    // time.
    return c && c->items.erase(item) ? 0 : -1;
}

KAPRO_EXPORT std::int32_t _RemoveOPCGroup(std::int32_t connection, std::int32_t) {
    std::lock_guard guard(g_lock);
    return find(connection) ? 0 : -1;
}

KAPRO_EXPORT std::int32_t _DisconnectOPC(std::int32_t connection) {
    std::lock_guard guard(g_lock);
    Connection* c = find(connection);
    if (!c)
        return -1;
    // Connection does not close its socket when destroyed, so this must come before the erase,
    // which also drops the item names.
    close(c->fd);
    g_connections.erase(connection);
    return 0;
}
