// What this process may do whatever the file modes say. Cases that need root ask for the
// capabilities they use, since a container's root may lack some and an ordinary user has none.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace rights {

inline const char* CapabilityName(int capability) {
  switch (capability) {
    case CAP_CHOWN: return "CAP_CHOWN";
    case CAP_DAC_OVERRIDE: return "CAP_DAC_OVERRIDE";
    case CAP_DAC_READ_SEARCH: return "CAP_DAC_READ_SEARCH";
    case CAP_FOWNER: return "CAP_FOWNER";
    case CAP_FSETID: return "CAP_FSETID";
    case CAP_KILL: return "CAP_KILL";
    case CAP_SETGID: return "CAP_SETGID";
    case CAP_SETUID: return "CAP_SETUID";
    case CAP_SYS_ADMIN: return "CAP_SYS_ADMIN";
    default: return "a capability";
  }
}

// Whether the effective set holds it.
inline bool Has(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[capability / 32].effective >> (capability % 32)) & 1u;
}

// The ones this process lacks, named for a skip message; empty when it has them all.
inline std::string Missing(const std::vector<int>& capabilities) {
  std::string missing;
  for (int c : capabilities)
    if (!Has(c)) missing += (missing.empty() ? "" : ", ") + std::string(CapabilityName(c));
  return missing;
}
inline std::string Missing(std::initializer_list<int> capabilities) {
  return Missing(std::vector<int>(capabilities));
}

}  // namespace rights
