#pragma once
// Binary interface of the PLC tag client library ("WTClient"), loaded at run time.
// Shared by the module and by the simulator library under sim/, so both sides agree on it.
// On Windows the entry points are __stdcall and exported with decorated names
// (_ConnectOPC@12 ...); elsewhere they are plain C functions named _ConnectOPC ...
// _ReadOPCItem returns 0 when the value was read; any other result is a failed read.
#include <cstdint>

#ifdef _WIN32
#define KAPRO_TAG_CALL __stdcall
#else
#define KAPRO_TAG_CALL
#endif

extern "C" {

// The value of a tag as the library hands it over: text, or an integer (a character code).
struct KaproTagVariant {
    std::int32_t kind; // 0 empty, 1 integer, 2 text
    std::int64_t integer;
    char text[256]; // zero-terminated UTF-8
};

using ConnectOPCFn = std::int32_t(KAPRO_TAG_CALL*)(const char* machine, const char* server,
                                                   std::int32_t buffering);
using AddOPCGroupFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection, const char* group,
                                                    std::int32_t* rate, float* deadband);
using AddOPCItemFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection, std::int32_t group,
                                                   const char* item);
using WriteOPCItemFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection, std::int32_t group,
                                                     std::int32_t item, const KaproTagVariant* value,
                                                     std::int32_t reserved);
using ReadOPCItemFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection, std::int32_t group,
                                                    std::int32_t item, KaproTagVariant* value,
                                                    std::int64_t* fileTime, std::int32_t* quality);
using ConvertFileTimeToVBDateFn = double(KAPRO_TAG_CALL*)(std::int64_t fileTime);
using RemoveOPCItemFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection, std::int32_t group,
                                                      std::int32_t item);
using RemoveOPCGroupFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection, std::int32_t group);
using DisconnectOPCFn = std::int32_t(KAPRO_TAG_CALL*)(std::int32_t connection);

} // extern "C"
