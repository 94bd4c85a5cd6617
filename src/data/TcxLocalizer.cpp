/*
 * Parses an INI file into one hash per section and answers Qt's text lookups from the section
 * picked by the language index. Loading and choosing the index come before activation, which makes
 * Qt ask this object for texts.
 */
#include "data/TcxLocalizer.h"

#include <QCoreApplication>
#include <QFile>

namespace kapro {

TcxLocalizer::~TcxLocalizer() {
    setActive(false);
}

bool TcxLocalizer::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Cleared only once the file is open, so a failed load keeps the earlier languages.
    m_languageNames.clear();
    m_languages.clear();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_languageNames.append(line.mid(1, line.size() - 2));
            m_languages.append(QHash<QString, QString>());
            continue;
        }
        // The first '=' splits the line: "A=B=C" maps "A" to "B=C". Lines before any section are
        // dropped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !m_languages.isEmpty())
            m_languages.last().insert(line.left(eq), line.mid(eq + 1));
    }
    return true;
}

void TcxLocalizer::setLanguageIndex(int index) {
    m_index = index;
}

void TcxLocalizer::setActive(bool active) {
    if (active == m_active || !QCoreApplication::instance())
        return;
    m_active = active;
    if (active)
        QCoreApplication::installTranslator(this);
    else
        QCoreApplication::removeTranslator(this);
}

// A null string, also the result for an unknown text, sends Qt on to its other translators and
// then the source text.
QString TcxLocalizer::translate(const char*, const char* sourceText, const char*, int) const {
    if (m_index < 1 || m_index > m_languages.size() || !sourceText)
        return QString();
    return m_languages.at(m_index - 1).value(QString::fromUtf8(sourceText));
}

bool TcxLocalizer::isEmpty() const {
    return m_languages.isEmpty();
}

} // namespace kapro
