# The Windows suite under Wine (label `wine`), for the cross build:
#
# - prefixes inside the build tree, made at build time (target wine_prefixes):
#     wine/plain    nothing registered: the unit tests, and "JED.App" not registered at all
#     wine/gone     "JED.App" names a local server whose program is gone
#     wine/inproc   jedsim.dll registered with regsvr32
#     wine/local1.. jedsim.exe registered with /RegServer (one client at a time in each, so the
#                   case files are spread over GRADIX_WINE_LOCAL_PREFIXES of them)
# - a session per prefix (scripts/wine-session): Wine's server, services and desktop kept
#   running from before the prefix's first test until after its last;
# - fixtures that register jedsim again before the suites that need it;
# - every transcript case file run through `wine gradix.exe` twice, against jedsim.dll
#   (wine.inproc.<group>) and against jedsim.exe (wine.local.<group>);
# - the Windows-only cases of tests/wine/, checks of what gradix.exe is made of and of its
#   resources, and two release builds compared;
# - wine/signalled.txt: the transcript cases that passed but whose program Wine then ended with a
#   signal, one a line (tests/transcript.py); scripts/check lists them.
#
# Expects GRADIX_TRANSCRIPT_RUNNER and GRADIX_TRANSCRIPT_CASES from tests/CMakeLists.txt. Where
# the suite cannot run (no Wine, no Python), one test says so and is reported as not run.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()
if(NOT WINE_PROGRAM)
  message(WARNING "No Wine: the Windows suite is reported as skipped")
  gradix_add_skipped_test(wine "no Wine: the Windows suite, its unit tests included, cannot run")
  return()
endif()
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "The Wine suite needs Python 3: it is reported as skipped")
  gradix_add_skipped_test(wine "the Wine suite needs Python 3")
  return()
endif()

set(GRADIX_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
set(GRADIX_WINE_SCRIPTS ${PROJECT_SOURCE_DIR}/scripts)
set(GRADIX_WINE_CASES ${PROJECT_SOURCE_DIR}/tests/wine)
set(GRADIX_WINE_LOCAL_PREFIXES 3 CACHE STRING "Wine prefixes that share the jedsim.exe cases")
set(GRADIX_WINE_SIGNALLED ${GRADIX_WINE_ROOT}/signalled.txt)

set(local_prefixes)
foreach(i RANGE 1 ${GRADIX_WINE_LOCAL_PREFIXES})
  list(APPEND local_prefixes local${i})
endforeach()

# Made at build time: test discovery runs the unit tests under Wine before any fixture could.
# Wine makes one prefix, wine/template, in which nothing runs; the others are copies of it.
add_custom_command(
  OUTPUT ${GRADIX_WINE_ROOT}/template/.made
  COMMAND ${GRADIX_WINE_SCRIPTS}/wine-prefix ${GRADIX_WINE_ROOT}/template
  COMMENT "Making the Wine prefix wine/template"
  VERBATIM)
# gradix_wine_prefix(NAME): the prefix wine/NAME, a copy of the template; gives its stamp file.
function(gradix_wine_prefix name stamp_var)
  add_custom_command(
    OUTPUT ${GRADIX_WINE_ROOT}/${name}/.made
    COMMAND ${GRADIX_WINE_SCRIPTS}/wine-prefix ${GRADIX_WINE_ROOT}/${name}
            ${GRADIX_WINE_ROOT}/template
    DEPENDS ${GRADIX_WINE_ROOT}/template/.made
    COMMENT "Making the Wine prefix wine/${name}"
    VERBATIM)
  set(${stamp_var} ${GRADIX_WINE_ROOT}/${name}/.made PARENT_SCOPE)
endfunction()
set(prefix_stamps)
foreach(name plain gone inproc ${local_prefixes})
  gradix_wine_prefix(${name} stamp)
  list(APPEND prefix_stamps ${stamp})
endforeach()
add_custom_target(wine_prefixes ALL DEPENDS ${prefix_stamps})

# gradix_wine_session(PREFIX): one session for the whole suite (scripts/wine-session): Wine's
# server, services and desktop started once before the prefix's first test and ended after its
# last. Every test with gradix_wine_environment needs the session of its prefix.
function(gradix_wine_session name)
  add_test(NAME wine.session.${name}
    COMMAND ${GRADIX_WINE_SCRIPTS}/wine-session ${GRADIX_WINE_ROOT}/${name} start)
  add_test(NAME wine.session.${name}.end
    COMMAND ${GRADIX_WINE_SCRIPTS}/wine-session ${GRADIX_WINE_ROOT}/${name} stop)
  set_tests_properties(wine.session.${name} PROPERTIES
    FIXTURES_SETUP wine_session_${name} RESOURCE_LOCK wine_${name} LABELS wine
    TIMEOUT ${GRADIX_TIMEOUT_WINE})
  set_tests_properties(wine.session.${name}.end PROPERTIES
    FIXTURES_CLEANUP wine_session_${name} RESOURCE_LOCK wine_${name} LABELS wine
    TIMEOUT ${GRADIX_TIMEOUT_WINE})
endfunction()
foreach(name plain gone inproc ${local_prefixes})
  gradix_wine_session(${name})
endforeach()

# What every Wine test needs: its prefix, whose session runs, and a bound. The scripts that run
# Wine set the rest of its environment (scripts/wine-env); only `winepath` in the runners reads
# WINEPREFIX from the test's. A test that sets no bound before gets that of a step.
function(gradix_wine_environment test prefix)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT WINEPREFIX=${GRADIX_WINE_ROOT}/${prefix})
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_session_${prefix})
  get_test_property(${test} TIMEOUT timeout)
  if(NOT timeout)
    set_property(TEST ${test} PROPERTY TIMEOUT ${GRADIX_TIMEOUT_WINE})
  endif()
endfunction()

# Fixtures: jedsim registered, and only the one server meant.
add_test(NAME wine.register.inproc
  COMMAND ${GRADIX_WINE_SCRIPTS}/wine-register ${GRADIX_WINE_ROOT}/inproc dll
          $<TARGET_FILE:jedsim_dll>)
set_tests_properties(wine.register.inproc PROPERTIES FIXTURES_SETUP wine_inproc LABELS wine
                     TIMEOUT ${GRADIX_TIMEOUT_WINE})
foreach(prefix IN LISTS local_prefixes)
  add_test(NAME wine.register.${prefix}
    COMMAND ${GRADIX_WINE_SCRIPTS}/wine-register ${GRADIX_WINE_ROOT}/${prefix} exe
            $<TARGET_FILE:jedsim_exe>)
  set_tests_properties(wine.register.${prefix} PROPERTIES
    FIXTURES_SETUP wine_${prefix} RESOURCE_LOCK wine_${prefix} LABELS wine
    TIMEOUT ${GRADIX_TIMEOUT_WINE})
endforeach()
add_test(NAME wine.register.gone
  COMMAND ${GRADIX_WINE_SCRIPTS}/wine-register ${GRADIX_WINE_ROOT}/gone gone
          $<TARGET_FILE:jedsim_exe>)
set_tests_properties(wine.register.gone PROPERTIES FIXTURES_SETUP wine_gone LABELS wine
                     TIMEOUT ${GRADIX_TIMEOUT_WINE})
foreach(prefix gone inproc ${local_prefixes})
  set_tests_properties(wine.register.${prefix} PROPERTIES
    FIXTURES_REQUIRED wine_session_${prefix})
endforeach()

# Properties that every Wine test in PREFIX needs.
function(gradix_wine_test test prefix)
  gradix_wine_environment(${test} ${prefix})
  set_property(TEST ${test} APPEND PROPERTY LABELS wine)
  if(NOT prefix STREQUAL "plain")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_${prefix})
  endif()
  if(prefix MATCHES "^local")
    # One client at a time: a client started while another's server is coming up can be handed
    # that server, which serves the other client's level and log.
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_${prefix})
  endif()
endfunction()

# gradix_add_wine_transcripts(NAME PREFIX CASE-FILE [RUNNER-ARGS...])
function(gradix_add_wine_transcripts name prefix cases)
  get_filename_component(group ${cases} NAME_WE)
  set(test wine.${name}.${group})
  add_test(NAME ${test}
    COMMAND ${Python3_EXECUTABLE} ${GRADIX_TRANSCRIPT_RUNNER}
            --gradix $<TARGET_FILE:gradix> --members $<TARGET_FILE:jedsim_members>
            --wrapper "${GRADIX_WINE_SCRIPTS}/wine-run ${GRADIX_WINE_ROOT}/${prefix}"
            --winepath ${ARGN} ${cases})
  set_tests_properties(${test} PROPERTIES LABELS transcript TIMEOUT ${GRADIX_TIMEOUT_WINE_CASES}
                       ENVIRONMENT GRADIX_SIGNALLED=${GRADIX_WINE_SIGNALLED})
  gradix_wine_test(${test} ${prefix})
  # Wine keeps the user locale in the prefix's registry and rewrites it from LC_ALL or LANG
  # whenever a program starts, so cases that choose a locale must not share the prefix with
  # any other program while they run. A local prefix has one test at a time already.
  file(READ ${cases} text)
  if(text MATCHES "(LC_ALL|LC_NUMERIC|LANG)=" AND NOT prefix MATCHES "^local")
    set_tests_properties(${test} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()

# In-process: the case files as they are.
foreach(cases IN LISTS GRADIX_TRANSCRIPT_CASES)
  gradix_add_wine_transcripts(inproc inproc ${cases})
endforeach()

# Out of process, through oleaut32's IDispatch marshalling. Wine's proxy always hands the server
# a result VARIANT (Windows passes a null pVarResult on when the client gave none), so jedsim.exe
# cannot tell a call without a result from one with: in these copies of the case files a logged
# `noresult` also matches `result`. Everything else is compared as it stands.
set(copies)
foreach(cases IN LISTS GRADIX_TRANSCRIPT_CASES)
  get_filename_component(file ${cases} NAME)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cases})
  file(READ ${cases} text)
  string(REPLACE " noresult => " " *result => " text "${text}")
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/wine-local/${file})
  file(WRITE ${copy}.new "${text}")
  file(COPY_FILE ${copy}.new ${copy} ONLY_IF_DIFFERENT)
  list(APPEND copies ${copy})
endforeach()

# Every case starts a fresh jedsim.exe itself (transcript.py --server) and its client once the
# server serves, as a running JED serves a plug-in. One file runs a second time with the server
# started by COM from its registration (LocalServer32), as a client's CoCreateInstance starts it
# where none runs: Wine then waits a second for the server after starting it, in every case.
set(GRADIX_WINE_LAUNCHED surface)
# A local prefix runs one file at a time, and every case starts jedsim.exe, which takes about as
# long in any case: the files are spread over the prefixes by their number of cases, the largest
# first, each to the prefix with the fewest cases so far, so that the prefixes finish together.
execute_process(COMMAND ${Python3_EXECUTABLE} ${GRADIX_TRANSCRIPT_RUNNER} --count ${copies}
                OUTPUT_VARIABLE counted COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${counted}" counted)
string(REPLACE "\n" ";" counted "${counted}")
list(SORT counted ORDER DESCENDING)  # five digits each: the order of the text is the counts'.
set(loads)
foreach(prefix IN LISTS local_prefixes)
  list(APPEND loads 0)
endforeach()
foreach(line IN LISTS counted)
  string(REGEX MATCH "^0*([0-9]*) (.*)$" matched "${line}")
  set(count ${CMAKE_MATCH_1})
  set(copy "${CMAKE_MATCH_2}")
  if(count STREQUAL "")
    set(count 0)
  endif()
  set(least 0)
  set(slot 0)
  foreach(load IN LISTS loads)
    list(GET loads ${least} least_load)
    if(load LESS least_load)
      set(least ${slot})
    endif()
    math(EXPR slot "${slot} + 1")
  endforeach()
  list(GET loads ${least} least_load)
  get_filename_component(group ${copy} NAME_WE)
  if(group STREQUAL GRADIX_WINE_LAUNCHED)
    math(EXPR count "${count} * 5")  # each case waits for COM's start of the server as well
  endif()
  math(EXPR least_load "${least_load} + ${count}")
  list(REMOVE_AT loads ${least})
  list(INSERT loads ${least} ${least_load})
  list(GET local_prefixes ${least} prefix)
  gradix_add_wine_transcripts(local ${prefix} ${copy} --server $<TARGET_FILE:jedsim_exe>)
  if(group STREQUAL GRADIX_WINE_LAUNCHED)
    gradix_add_wine_transcripts(launched ${prefix} ${copy})
  endif()
endforeach()

# Windows-only cases. The comma as decimal symbol needs no file of its own: version.cases sets
# LC_ALL=de_DE.UTF-8, which under Wine sets the user locale, and runs in both suites above.
gradix_add_wine_transcripts(unregistered plain ${GRADIX_WINE_CASES}/unregistered.cases)
gradix_add_wine_transcripts(gone gone ${GRADIX_WINE_CASES}/gone.cases)

# A crash of Wine's own after a complete, correct run is reported as such, and a wrong run that
# ends so still fails.
add_test(NAME wine.signalled
  COMMAND ${Python3_EXECUTABLE} ${GRADIX_WINE_CASES}/signalled.py
          --runner ${GRADIX_TRANSCRIPT_RUNNER} --gradix $<TARGET_FILE:gradix>
          --members $<TARGET_FILE:jedsim_members>
          --wrapper "${GRADIX_WINE_SCRIPTS}/wine-run ${GRADIX_WINE_ROOT}/inproc"
          ${GRADIX_WINE_CASES}/signalled.cases)
gradix_wine_test(wine.signalled inproc)

add_test(NAME wine.buffering
  COMMAND ${Python3_EXECUTABLE} ${GRADIX_WINE_CASES}/buffering.py
          --gradix $<TARGET_FILE:gradix>
          --wrapper "${GRADIX_WINE_SCRIPTS}/wine-run ${GRADIX_WINE_ROOT}/inproc")
gradix_wine_test(wine.buffering inproc)

# What gradix.exe is made of: nothing that Windows XP lacks, nothing of jedsim.
add_test(NAME wine.objects
  COMMAND ${GRADIX_WINE_SCRIPTS}/wine-check-objects ${CMAKE_OBJDUMP} $<TARGET_FILE:gradix>
          ${GRADIX_WINE_CASES}/xp-imports.txt)
set_tests_properties(wine.objects PROPERTIES LABELS wine TIMEOUT ${GRADIX_TIMEOUT_WINE})

# Its version resource and manifest, read back, and the banner's version and copyright; the
# commit it names is the one this build was given, else the one checked out.
add_test(NAME wine.resources
  COMMAND ${Python3_EXECUTABLE} ${GRADIX_WINE_CASES}/resources.py
          --windres ${CMAKE_RC_COMPILER} --gradix $<TARGET_FILE:gradix> --version ${PROJECT_VERSION}
          --source ${PROJECT_SOURCE_DIR} --revision "${GRADIX_SOURCE_REVISION}"
          --wrapper "${GRADIX_WINE_SCRIPTS}/wine-run ${GRADIX_WINE_ROOT}/plain")
gradix_wine_test(wine.resources plain)

# Two release builds of the commit in different folders give the same bytes, with the archive's
# files and the commit in gradix.exe's version resource.
add_test(NAME wine.reproducible
  COMMAND ${GRADIX_WINE_CASES}/reproducible.sh ${CMAKE_BINARY_DIR}/reproducible
          ${CMAKE_RC_COMPILER})
set_tests_properties(wine.reproducible PROPERTIES LABELS wine SKIP_RETURN_CODE 77
                     TIMEOUT ${GRADIX_TIMEOUT_WINE_CASES})
