// A program that links Quandel::cipher and nothing else of ours: it deciphers a settings value as a host
// would, so that the linker keeps the cipher, the code page and the deployment settings. The libraries it
// needs at run time are checked by test_cipher_links_alone.

#include "cipher/MavoDesUnt.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <cstdio>

int main()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.settingsKey = QByteArrayLiteral("key12");
    try {
        const QByteArray hex = TPowerDes().PowerEncry(QByteArrayLiteral("shop"), settings.settingsKey);
        return DecryptSettingsValue(QString::fromLatin1(hex), settings) == QStringLiteral("shop") ? 0 : 1;
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
