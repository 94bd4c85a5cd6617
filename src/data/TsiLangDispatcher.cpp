/*
 * Switches language by swapping one translator: the old one is removed before its replacement
 * loads, and the signal goes out last, when the new texts are already in place.
 */
#include "data/TsiLangDispatcher.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kapro {

TsiLangDispatcher::TsiLangDispatcher(QObject* parent) : QObject(parent) {}

TsiLangDispatcher::~TsiLangDispatcher() {
    if (m_tradutor)
        QCoreApplication::removeTranslator(m_tradutor.get());
}

void TsiLangDispatcher::setActiveLanguage(int language) {
    // Applied before the comparison, so 7 while Portuguese is active changes nothing and emits
    // nothing.
    if (language < Portugues || language > Ingles)
        language = Portugues;
    if (language == m_active)
        return;
    m_active = language;
    if (m_tradutor) {
        QCoreApplication::removeTranslator(m_tradutor.get());
        m_tradutor.reset();
    }
    if (language != Portugues) {
        auto tradutor = std::make_unique<QTranslator>();
        const QString arquivo = language == Espanhol ? QStringLiteral(":/i18n/producao_es.qm")
                                                     : QStringLiteral(":/i18n/producao_en.qm");
        // Kept only when both calls succeed; otherwise the translator is freed here and texts stay
        // in Portuguese.
        if (tradutor->load(arquivo) && QCoreApplication::installTranslator(tradutor.get()))
            m_tradutor = std::move(tradutor);
    }
    emit activeLanguageChanged(language);
}

} // namespace kapro
