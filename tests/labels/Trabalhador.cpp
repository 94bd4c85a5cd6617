/*
 * Runs label workers with the message window and the pause replaced by hooks that record and
 * count. The hooks are process-wide, so the newest instance receives the calls, and they must be
 * removed before it dies because they refer to it. A run waits for the worker, then processes
 * events so that the screen work it queued is done before the test looks.
 */
#include "Trabalhador.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kapro::test {

Trabalhador::Trabalhador() {
    TGeraEtiquetaTesteira::definirExibicaoMensagem([this](const QString& m, int tamanho, bool som) {
        std::lock_guard trava(m_lock);
        m_mensagens.push_back({m, tamanho, som});
    });
    TGeraEtiquetaTesteira::definirPausaConfirmacao([this](std::chrono::milliseconds) { ++m_pausas; });
}

Trabalhador::~Trabalhador() {
    // Queued work runs first, while the hooks are still in place.
    processarEventos();
    TGeraEtiquetaTesteira::definirExibicaoMensagem(nullptr);
    TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
}

bool Trabalhador::rodar(const TEtiqueta& etiqueta) {
    m_conclusao = TGeraEtiquetaTesteira::CriarEtq(etiqueta, false);
    const bool terminou = m_conclusao->esperar(std::chrono::seconds(30));
    processarEventos();
    return terminou;
}

std::vector<Mensagem> Trabalhador::mensagens() const {
    std::lock_guard trava(m_lock);
    return m_mensagens;
}

Id layoutTextoDoisRegistros(DbFixture& db, const QString& sql, const Row& extra) {
    Row r{{"novo_layout", 0}, {"sql", sql}, {"layout_etiqueta", Variant::null()}};
    // Entries of extra replace equal keys and add new ones: ativo = 0 is added, a second sql would
    // win.
    for (const auto& [k, v] : extra)
        r[k] = v;
    const Id id = db.layout(r);
    db.layoutRegistro({{"fixo", 1}});
    db.layoutCampo({{"tipo", "C"}, {"conteudo", "A"}, {"tamanho", 3}});
    db.layoutCampo(
        {{"tipo", "V"}, {"conteudo", "PESO"}, {"formato", "FM9990D00"}, {"elimina_espaco_vazio", 1}});
    db.layoutRegistro();
    db.layoutCampo({{"tipo", "C"}, {"conteudo", "FIM"}});
    return id;
}

void processarEventos() {
    QElapsedTimer t;
    t.start();
    // Keeps going for the full 30 ms even when the queue is empty, which also catches work posted
    // a little later.
    while (t.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace kapro::test
