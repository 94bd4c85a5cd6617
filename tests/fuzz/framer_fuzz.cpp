// Packet framer: the same bytes give the same packets whether they arrive at once or in chunks.
#include "Fuzz.h"
#include "peripherals/PacketFramer.h"

using namespace kapro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const QString start = in.latin1(in.pick(4));
    const QString stop = in.latin1(in.pick(4));
    unsigned chunking = static_cast<unsigned>(in.pick(256)) + 1;
    const QString text = QString::fromLatin1(in.rest());
    // Without start and stop strings every chunk is a packet by definition; beyond the cap a packet
    // that never ends is cut, differently for different chunkings.
    if ((start.isEmpty() && stop.isEmpty()) || text.size() > PacketFramer::kMaxPendente)
        return 0;

    PacketFramer whole;
    whole.setStartString(start);
    whole.setStopString(stop);
    const QStringList expected = whole.feed(text);

    PacketFramer chunked;
    chunked.setStartString(start);
    chunked.setStopString(stop);
    QStringList got;
    for (qsizetype at = 0; at < text.size();) {
        chunking = chunking * 1103515245u + 12345u;
        const qsizetype n = 1 + (chunking >> 16) % 16;
        got += chunked.feed(text.mid(at, n));
        at += n;
    }
    FUZZ_CHECK(got == expected, QStringLiteral("start '%1' stop '%2': whole %3 packets, chunked %4")
                                    .arg(start, stop)
                                    .arg(expected.size())
                                    .arg(got.size()));
    for (const QString& packet : expected)
        FUZZ_CHECK(packet.size() <= text.size() && (stop.isEmpty() || !packet.contains(stop)), packet);
    return 0;
}
