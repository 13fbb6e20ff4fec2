#pragma once

#include "Framework/Export.h"

// The host's cache coordinator; only kept, never called by this library.
class IGenericCacheManager;

// Cache interface of the cached managers, the template registry and the projects.
class KTWEB_API IGenericCache {
public:
    virtual ~IGenericCache() = default;
    virtual void ClearCache() = 0;
    virtual unsigned int GetCacheMaxSize() const = 0;
    virtual void SetCacheMaxSize(unsigned int size) = 0;
    virtual unsigned int GetCacheTotalSize() const = 0;
    virtual void SetCacheActive(bool active) = 0;
    virtual bool IsCacheActive() const = 0;
    virtual void SetManager(IGenericCacheManager* const manager) = 0;
    virtual IGenericCacheManager* GetManager() const = 0;
};

namespace Common {

// The parts of IGenericCache that every implementer shares: no size accounting, and
// the host's manager pointer kept as given.
class KTWEB_API GenericCacheBase : public IGenericCache {
public:
    unsigned int GetCacheMaxSize() const override { return 0; }
    void SetCacheMaxSize(unsigned int) override {}
    unsigned int GetCacheTotalSize() const override { return 0; }
    void SetManager(IGenericCacheManager* const manager) override { m_cacheManager = manager; }
    IGenericCacheManager* GetManager() const override { return m_cacheManager; }

private:
    IGenericCacheManager* m_cacheManager = nullptr;
};

// True unless the application setting "disableInternalCaching" is "true" (the setting is read on each call).
KTWEB_API bool IsInternalCachingAllowed();

} // namespace Common
