#pragma once
// The parameter names of statement texts, read once per distinct text for the whole process: the
// same statements run box after box, from every thread.
#include <QStringList>
#include <cstddef>

namespace kapro::sql {

// parameterNames(text), remembered. Thread-safe. At most kParameterNamesLimit texts are kept; when
// full it starts over, so texts built with their values inside cost a reading each and no memory.
QStringList cachedParameterNames(const QString& text);
std::size_t cachedParameterTexts(); // how many texts are kept now

inline constexpr std::size_t kParameterNamesLimit = 1024;

} // namespace kapro::sql
