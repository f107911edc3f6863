#pragma once

#include "mail/passwordstore.h"

/// The desktop's secret store (the Secret Service or KWallet) through QtKeychain.
class KeychainPasswordStore final : public PasswordStore
{
public:
    std::optional<QString> read(const QString& account) override;
    bool write(const QString& account, const QString& password) override;
};
