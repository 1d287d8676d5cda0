#pragma once

#include <memory>

namespace cadro {
class BackendClient;
class CredentialStore;
}

namespace cadro::test {

/**
 * A fresh platform with the quiet fakes every test expects: a preference store in a
 * temporary folder, an in-memory credential store with a back-end client over it (pointed
 * nowhere until a test sets it up), recorded analytics, notifications and browser opens,
 * file dialogs that are dismissed, a hot-key registry that only records, and a deep-link
 * stream. The process runner, the window and the standard folders stay missing: a test
 * that reaches them installs what it means to use. The test main calls this before every test.
 */
void installQuietPlatform();

/**
 * Installs the credential store (an empty in-memory one when none is given) and a fresh
 * back-end client over it, as the program pairs them; answers the client.
 */
BackendClient &installBackend(std::shared_ptr<CredentialStore> credentials = {});

} // namespace cadro::test
