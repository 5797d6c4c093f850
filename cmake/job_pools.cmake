# The build's parallelism, bounded by memory as well as by cores.
#
# Ninja runs as many jobs as the machine has cores, but the largest compiles
# of this project take far more memory than a core's share: one unity batch
# of the client's tests under clang with the sanitizers peaks near 2.8 GB,
# one under g++ (at -O0, beside the optimised libraries) near 3.2 GB, and a
# link of a sanitized test program near 1.9 GB. A laptop with 8 cores and 16 GB would
# run out of memory at Ninja's default. So every compile and link goes
# through a Ninja job pool sized from the memory the machine has free when
# the build is configured (or the memory limit of the control group it runs
# in, if that is lower) and the peak of the largest job of its kind.
#
# Overrides: KX_BUILD_MEMORY_MB (the memory to plan for, also read from the
# environment), KX_COMPILE_JOB_MB and KX_LINK_JOB_MB (a job's peak), and
# KX_COMPILE_JOBS and KX_LINK_JOBS (the pools' sizes themselves).

# The pools for `memory_mb` of memory and `cores` cores, given each kind of
# job's peak: links take a quarter of the memory at most (at least one, at
# most four), compiles what is left, never more than cores + 2 at once.
# Deterministic, so that a test can give it figures.
function(kx_job_pool_sizes memory_mb cores compile_mb link_mb out_compile out_link)
  # A tenth of the memory stays for the system, the build tool and the
  # compiler cache.
  math(EXPR budget "${memory_mb} * 9 / 10")
  math(EXPR links "${budget} / 4 / ${link_mb}")
  if(links LESS 1)
    set(links 1)
  elseif(links GREATER 4)
    set(links 4)
  endif()
  math(EXPR compiles "(${budget} - ${links} * ${link_mb}) / ${compile_mb}")
  math(EXPR most "${cores} + 2")
  if(compiles LESS 1)
    set(compiles 1)
  elseif(compiles GREATER most)
    set(compiles ${most})
  endif()
  set(${out_compile} ${compiles} PARENT_SCOPE)
  set(${out_link} ${links} PARENT_SCOPE)
endfunction()

# The lower of `memory` and the tightest limit, in MB, of the control group
# `group` under `base` and the groups above it.
function(kx_group_memory_limit out base group limit_name memory)
  set(more ON)
  while(more)
    set(limit_file "${base}${group}/${limit_name}")
    if(EXISTS "${limit_file}")
      file(STRINGS "${limit_file}" limit LIMIT_COUNT 1)
      # "max" (v2) or a figure near 2^63 (v1) where the group sets no limit.
      # The limit, not the limit less what the group holds: most of that is
      # page cache, which the kernel gives back to the compilers.
      if(limit MATCHES "^[0-9]+$")
        string(LENGTH "${limit}" digits)
        if(digits LESS 19)
          math(EXPR limit_mb "${limit} / 1048576")
          if(memory EQUAL 0 OR limit_mb LESS memory)
            set(memory ${limit_mb})
          endif()
        endif()
      endif()
    endif()
    if(group STREQUAL "/" OR group STREQUAL "")
      set(more OFF)
    else()
      cmake_path(GET group PARENT_PATH group)
      if(group STREQUAL "")
        set(group "/")
      endif()
    endif()
  endwhile()
  set(${out} ${memory} PARENT_SCOPE)
endfunction()

# The memory this build may use, in MB: what the kernel reports available,
# or less where the process's control group (cgroup v2) is limited. `root`
# is the folder that holds proc/ and sys/: "" for the machine's own.
function(kx_build_memory_mb out root)
  set(memory 0)
  if(EXISTS ${root}/proc/meminfo)
    file(STRINGS ${root}/proc/meminfo line REGEX "^MemAvailable:")
    if(line MATCHES "([0-9]+) kB")
      math(EXPR memory "${CMAKE_MATCH_1} / 1024")
    endif()
  endif()
  if(EXISTS ${root}/proc/self/cgroup)
    # cgroup v2 names the group on its "0::" line and keeps the limit in
    # memory.max; v1 names it on the memory controller's line and keeps it in
    # memory.limit_in_bytes.
    file(STRINGS ${root}/proc/self/cgroup entries)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^0::(.*)$")
        kx_group_memory_limit(memory "${root}/sys/fs/cgroup" "${CMAKE_MATCH_1}" memory.max ${memory})
      elseif(entry MATCHES "^[0-9]+:([^:]*,)?memory(,[^:]*)?:(.*)$")
        kx_group_memory_limit(memory "${root}/sys/fs/cgroup/memory" "${CMAKE_MATCH_3}" memory.limit_in_bytes
                              ${memory})
      endif()
    endforeach()
  endif()
  if(memory LESS 1024)
    set(memory 1024)
  endif()
  set(${out} ${memory} PARENT_SCOPE)
endfunction()

function(kx_set_job_pools)
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    return()
  endif()
  if(DEFINED ENV{KX_BUILD_MEMORY_MB} AND NOT DEFINED KX_BUILD_MEMORY_MB)
    set(KX_BUILD_MEMORY_MB "$ENV{KX_BUILD_MEMORY_MB}")
  endif()
  if(KX_BUILD_MEMORY_MB)
    set(memory ${KX_BUILD_MEMORY_MB})
  else()
    kx_build_memory_mb(memory "")
  endif()
  # The cores this process may run on: a build pinned with taskset or a
  # container's cpuset has fewer than the machine, and `nproc` counts those.
  execute_process(COMMAND nproc OUTPUT_VARIABLE cores
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE nproc_failed ERROR_QUIET)
  if(nproc_failed OR NOT cores MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  # The peaks measured for the largest jobs of each compiler's configuration.
  if(NOT KX_COMPILE_JOB_MB)
    if(KX_SANITIZE OR KX_FUZZ)
      set(KX_COMPILE_JOB_MB 2900)
    else()
      set(KX_COMPILE_JOB_MB 3300)
    endif()
  endif()
  if(NOT KX_LINK_JOB_MB)
    if(KX_SANITIZE OR KX_FUZZ)
      set(KX_LINK_JOB_MB 2000)
    else()
      set(KX_LINK_JOB_MB 1200)
    endif()
  endif()
  kx_job_pool_sizes(${memory} ${cores} ${KX_COMPILE_JOB_MB} ${KX_LINK_JOB_MB} compiles links)
  if(KX_COMPILE_JOBS)
    set(compiles ${KX_COMPILE_JOBS})
  endif()
  if(KX_LINK_JOBS)
    set(links ${KX_LINK_JOBS})
  endif()
  message(STATUS "Build jobs: ${compiles} compiles, ${links} links (${memory} MB of memory, ${cores} cores)")
  set_property(GLOBAL PROPERTY JOB_POOLS kx_compile=${compiles} kx_link=${links})
  set(CMAKE_JOB_POOL_COMPILE kx_compile PARENT_SCOPE)
  set(CMAKE_JOB_POOL_LINK kx_link PARENT_SCOPE)
endfunction()
