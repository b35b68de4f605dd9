# Writes OUTPUT, the header that gradix.exe's version resource takes the commit it is built from
# from (src/plugin/gradix.rc.in):
#   cmake -DSOURCE=DIR -DOUTPUT=FILE -DVERSION=X.Y [-DREVISION=COMMIT] [-DGIT=PATH]
#         -P source-revision.cmake
# The commit is REVISION where it is given (scripts/release gives the commit it exports, in a
# tree without history); else the commit checked out in SOURCE, where SOURCE is the top of a git
# checkout (a tree without history inside another checkout is not that checkout's commit); else
# "unknown". GRADIX_SOURCE_REVISION is the whole commit, GRADIX_PRODUCT_VERSION the version and
# the commit's first seven characters, "1.0 (abcdef0)". Run at every build; the file is written
# only when its text changes, so that the same commit builds nothing again.
cmake_minimum_required(VERSION 3.25)

set(revision unknown)
if(REVISION)
  if(NOT REVISION MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "not a commit: ${REVISION}")
  endif()
  set(revision ${REVISION})
elseif(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --show-toplevel --verify HEAD
                  OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    string(REPLACE "\n" ";" found "${found}")
    list(GET found 0 top)
    list(GET found 1 commit)
    file(REAL_PATH ${top} top)
    file(REAL_PATH ${SOURCE} source)
    if(top STREQUAL source AND commit MATCHES "^[0-9a-f]+$")
      set(revision ${commit})
    endif()
  endif()
endif()

if(revision STREQUAL "unknown")
  set(short unknown)
else()
  string(SUBSTRING ${revision} 0 7 short)
endif()
file(WRITE ${OUTPUT}.new
     "// The commit gradix.exe is built from (cmake/source-revision.cmake).\n"
     "#define GRADIX_SOURCE_REVISION \"${revision}\"\n"
     "#define GRADIX_PRODUCT_VERSION \"${VERSION} (${short})\"\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
