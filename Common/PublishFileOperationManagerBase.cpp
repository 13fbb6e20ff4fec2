/*
 * Keeps the current publishing manager in one file-scope pointer. The constructor sets it to the
 * new instance and the destructor sets it to null, whatever instance it held.
 */
#include "Common/PublishFileOperationManagerBase.h"

namespace Common::Publishing {
namespace {

PublishFileOperationManagerBase* g_current = nullptr;

} // namespace

PublishFileOperationManagerBase::PublishFileOperationManagerBase(Common::Webbing::WebProject* const web)
    : WebFileOperationManagerBase(web) {
    g_current = this;
}

PublishFileOperationManagerBase::~PublishFileOperationManagerBase() { g_current = nullptr; }

PublishFileOperationManagerBase* PublishFileOperationManagerBase::GetCurrent() { return g_current; }

} // namespace Common::Publishing
