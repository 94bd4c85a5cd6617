/*
 * Turns role passwords into salted, iterated SHA-256 secrets, checks passwords against them and
 * stores them in kapro.senha_role. A secret carries its salt, iteration count and hash, so a check
 * repeats the same digest from the stored values and compares the results. Setting a password
 * makes a fresh secret and replaces the role's row. The password itself is not written to the
 * table.
 */
#include "server/Server.h"

#include "db/ConnectionImpl.h"
#include "server/Sqlite.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace kapro::server {

namespace {

// Kept in each new secret, so changing it leaves existing secrets verifiable with their own count.
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kGeneratedLength = 29;

QString digest(const QString& salt, int iterations, const QString& password) {
    // The salt enters as its hex text, and the zero byte marks where it ends; changing either
    // invalidates every stored hash.
    const QByteArray material = salt.toUtf8() + '\0' + password.toUtf8();
    QByteArray h = QCryptographicHash::hash(material, QCryptographicHash::Sha256);
    // Starts at 1 because the hash above is the first round: 20000 iterations run this loop 19999
    // times.
    for (int i = 1; i < iterations; ++i)
        h = QCryptographicHash::hash(h + material, QCryptographicHash::Sha256);
    return QString::fromLatin1(h.toHex());
}

// Compares without an early exit, so the time taken does not reveal how much of the hash matched.
bool sameText(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    int diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}

} // namespace

RoleSecret makeRoleSecret(const QString& password) {
    QByteArray salt(kSaltBytes, '\0');
    for (auto& byte : salt)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    RoleSecret secret;
    secret.salt = QString::fromLatin1(salt.toHex());
    secret.iterations = kIterations;
    secret.hash = digest(secret.salt, secret.iterations, password);
    return secret;
}

bool matchesRoleSecret(const RoleSecret& secret, const QString& password) {
    // A role without a row reaches here with an empty salt and is refused.
    if (secret.iterations <= 0 || secret.salt.isEmpty())
        return false;
    return sameText(digest(secret.salt, secret.iterations, password), secret.hash);
}

void setRolePassword(DbHandle handle, const QString& role, const QString& password) {
    setRoleSecret(handle, role, makeRoleSecret(password));
}

void setRoleSecret(DbHandle handle, const QString& role, const RoleSecret& secret) {
    // The role is trimmed and upper-cased just as kapro.set_role does before its lookup.
    db::connectionFor(handle)->execute(
        QStringLiteral("BEGIN DELETE FROM kapro.senha_role WHERE role = :role; "
                       "INSERT INTO kapro.senha_role (role, salt, iteracoes, hash) "
                       "VALUES (:role, :salt, :iteracoes, :hash); END;"),
        {{QStringLiteral("ROLE"), role.trimmed().toUpper()},
         {QStringLiteral("SALT"), secret.salt},
         {QStringLiteral("ITERACOES"), secret.iterations},
         {QStringLiteral("HASH"), secret.hash}},
        nullptr);
}

QString generateRolePassword() {
    // Starts with a letter, so that it stands unquoted in "SET ROLE ... IDENTIFIED BY ...".
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    constexpr int letters = 26;
    QString password;
    // The first character is drawn from the 26 letters, the other 28 from all 36 characters.
    for (int i = 0; i < kGeneratedLength; ++i)
        password += alphabet[QRandomGenerator::system()->bounded(i == 0 ? letters
                                                                        : static_cast<int>(alphabet.size()))];
    return password;
}

bool isValidRolePassword(const QString& password) {
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return plainWord.match(password).hasMatch();
}

} // namespace kapro::server
