// A machine registry of the test's own making, installed for the test's lifetime.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "platform/registry.h"

namespace testsupport {

class RegistryFixture {
  public:
    RegistryFixture();
    ~RegistryFixture();

    // Writes entry (in the registry file's own notation, "text:..." and so on) as value name of key.
    void set(const std::string& key, const std::string& name, const std::string& entry);

    platform::MachineRegistry& registry() const { return *registry_; }
    QString folder() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    QString path_;
    std::shared_ptr<platform::MachineRegistry> registry_;
};

}  // namespace testsupport
