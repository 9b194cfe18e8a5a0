// View redraws and called commands are recorded, not drawn or run by the host itself.
#include "view_log.h"

#include <mutex>

#include "c4d_basedraw.h"
#include "host_state.h"
#include "kirvo_host_view.h"

namespace kirvo {
namespace host {

namespace {

std::mutex& LogMutex()
{
  static std::mutex m;
  return m;
}

std::vector<ViewRecord>& Log()
{
  static std::vector<ViewRecord> log;
  return log;
}

void Append(const char* kind, Int32 value, Int64 view)
{
  std::lock_guard<std::mutex> lock(LogMutex());
  kirvo::internal::Logged([&] { Log().push_back(ViewRecord{kind, value, view}); });
}

}  // namespace

void RecordCalledCommand(Int32 id) { Append("command", id, 0); }

std::vector<ViewRecord> GetViewLog()
{
  std::lock_guard<std::mutex> lock(LogMutex());
  return Log();
}

void ClearViewLog()
{
  std::lock_guard<std::mutex> lock(LogMutex());
  Log().clear();
}

}  // namespace host
}  // namespace kirvo

Bool DrawViews(Int32 flags, BaseDraw* bd)
{
  kirvo::host::Append("draw", flags, bd ? bd->GetSerial() : 0);
  return true;
}
