#pragma once
// Translation of the texts that Qt's own widgets show (buttons of standard dialogs, context menus
// of edits...), read from an INI file: one section per language, lines "source text=translation".
// Language index 1 is the file's first section. Activating installs it on the application object.
// UI thread only.
#include <QHash>
#include <QStringList>
#include <QTranslator>

namespace kapro {

class TcxLocalizer : public QTranslator {
public:
    using QTranslator::QTranslator;
    ~TcxLocalizer() override;

    bool loadFromFile(const QString& path); // false when the file cannot be read
    QStringList languages() const { return m_languageNames; }
    void setLanguageIndex(int index); // 1-based
    int languageIndex() const { return m_index; }
    void setActive(bool active);
    bool active() const { return m_active; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    QStringList m_languageNames;
    QList<QHash<QString, QString>> m_languages;
    int m_index = 1;
    bool m_active = false;
};

} // namespace kapro
