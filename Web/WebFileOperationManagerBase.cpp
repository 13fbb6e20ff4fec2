/*
 * Gives the host's file operation managers a common base; it only passes the project on to
 * WebManagerBase.
 */
#include "Web/WebFileOperationManagerBase.h"

namespace Common::Webbing {

WebFileOperationManagerBase::WebFileOperationManagerBase(WebProject* const web) : WebManagerBase(web) {}
WebFileOperationManagerBase::~WebFileOperationManagerBase() = default;

} // namespace Common::Webbing
