cmake_minimum_required(VERSION 3.25)
# Checks the build's job pools: run with `cmake -P`, it fails with the first
# figure that differs.
include("${CMAKE_CURRENT_LIST_DIR}/job_pools.cmake")

function(expect_pools memory cores compile_mb link_mb want_compiles want_links)
  kx_job_pool_sizes(${memory} ${cores} ${compile_mb} ${link_mb} compiles links)
  if(NOT compiles EQUAL want_compiles OR NOT links EQUAL want_links)
    message(FATAL_ERROR "${memory} MB, ${cores} cores, jobs of ${compile_mb}/${link_mb} MB: "
                        "${compiles} compiles and ${links} links, expected ${want_compiles} and ${want_links}")
  endif()
endfunction()

# A laptop of 8 cores and 16 GB under the sanitizers: 14,745 MB to plan for,
# one 2 GB link and four 2.9 GB compiles (a fifth would not fit), where Ninja
# would have started ten.
expect_pools(16384 8 2900 2000 4 1)
# The same laptop building the optimised configuration: three links of
# 1.2 GB (a quarter of the memory), then seven compiles of 1.4 GB.
expect_pools(16384 8 1400 1200 7 3)
# A 23 GB machine of 15 cores: memory, not cores, bounds the sanitized build.
expect_pools(23552 15 2900 2000 5 2)
# Two cores and plenty of memory: cores bound the compiles (cores + 2), and
# links stop at four.
expect_pools(65536 2 1400 1200 4 4)
# Too little memory for even one job of each: one of each still runs.
expect_pools(2048 4 2900 2000 1 1)

# The memory found: the kernel's available figure, or the tightest limit of
# the control group and the groups above it, whichever is lower.
set(root "${CMAKE_CURRENT_BINARY_DIR}/job-pools-test-root")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/proc/meminfo" "MemTotal:       24000000 kB\nMemAvailable:   20971520 kB\n")
kx_build_memory_mb(found "${root}")
if(NOT found EQUAL 20480)
  message(FATAL_ERROR "no control group: found ${found} MB, expected 20480")
endif()
file(WRITE "${root}/proc/self/cgroup" "0::/user.slice/run-build.scope\n")
file(WRITE "${root}/sys/fs/cgroup/user.slice/run-build.scope/memory.max" "max\n")
file(WRITE "${root}/sys/fs/cgroup/user.slice/memory.max" "17179869184\n")
kx_build_memory_mb(found "${root}")
if(NOT found EQUAL 16384)
  message(FATAL_ERROR "a 16 GB limit above the group: found ${found} MB, expected 16384")
endif()
file(WRITE "${root}/sys/fs/cgroup/user.slice/run-build.scope/memory.max" "8589934592\n")
kx_build_memory_mb(found "${root}")
if(NOT found EQUAL 8192)
  message(FATAL_ERROR "an 8 GB limit on the group itself: found ${found} MB, expected 8192")
endif()
# A cgroup v1 memory controller's limit, beside a v2 group without one.
file(WRITE "${root}/proc/self/cgroup" "4:memory:/build\n0::/\n")
file(WRITE "${root}/sys/fs/cgroup/memory/build/memory.limit_in_bytes" "12884901888\n")
file(WRITE "${root}/sys/fs/cgroup/memory/memory.limit_in_bytes" "9223372036854771712\n")
kx_build_memory_mb(found "${root}")
if(NOT found EQUAL 12288)
  message(FATAL_ERROR "a 12 GB cgroup v1 limit: found ${found} MB, expected 12288")
endif()
file(REMOVE_RECURSE "${root}")
