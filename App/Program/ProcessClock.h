#pragma once

namespace lumivast {

// Milliseconds since this process was started by the kernel (loading included);
// -1 when the system does not say.
double millisecondsSinceProcessStart();
// The monotonic clock in milliseconds, microseconds kept: the reading a launcher
// can take just before exec, to time a launch more finely than the start above.
double monotonicMilliseconds();

} // namespace lumivast
