#pragma once

#include <memory>
#include <typeinfo>

#include "utils/ServiceSlots.h"

namespace velto {

// The one installed implementation of a service interface that a lower layer calls upward.
// Until the application installs its own, and again after `reset`, the do-nothing `Default`
// answers, so a module works alone in a test. Every slot a program uses is listed in
// `ServiceSlots` and put back to its default by `rt::StaticResets`.
template <class Interface, class Default>
class ServiceSlot {
  public:
    static Interface& get() { return *slot(); }
    // Null puts the default back.
    static void install(std::shared_ptr<Interface> implementation) {
        slot() = implementation ? std::move(implementation) : std::make_shared<Default>();
    }
    static void reset() { install(nullptr); }
    static bool holdsDefault() {
        const Interface& current = *slot();
        return typeid(current) == typeid(Default);
    }

  private:
    static std::shared_ptr<Interface>& slot() {
        static std::shared_ptr<Interface> current = std::make_shared<Default>();
        (void)LISTED;
        return current;
    }
    static inline const bool LISTED =
        ServiceSlots::add(typeid(Interface), typeid(Default), &holdsDefault, &reset);
};

}  // namespace velto
