#pragma once
// The language dispatcher: which of the module's three languages is active. Portuguese is the
// module's own (its texts are written in it); Spanish and English come from the module's translation
// files (i18n/producao_es.ts, producao_en.ts, compiled in), installed in the application while
// active, so every widget hears of the change (QEvent::LanguageChange) and the module's forms show
// their texts again. Texts that come from the database are never translated. UI thread only.
#include <QObject>
#include <memory>

class QTranslator;

namespace kapro {

class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    enum Language { Portugues = 1, Espanhol = 2, Ingles = 3 };

    explicit TsiLangDispatcher(QObject* parent = nullptr);
    ~TsiLangDispatcher() override;

    int activeLanguage() const { return m_active; }
    // A value outside 1..3 selects Portuguese, the module's own language.
    void setActiveLanguage(int language);

signals:
    void activeLanguageChanged(int language);

private:
    int m_active = Portugues;
    std::unique_ptr<QTranslator> m_tradutor; // installed while Spanish or English is active
};

} // namespace kapro
