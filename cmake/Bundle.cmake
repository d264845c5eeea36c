# The app's bundle, as a person runs it: build/<preset>/Tarnhollow.app holds
#   Info.json          the bundle's information (identifier, versions, the
#                      build's service settings), written by this file alone;
#   bin/               the app `tarnhollow`, the desktop tool
#                      `tarnhollow-desktop` it starts, and the script runner
#                      `osascript` (with its worker) it drives browsers with;
#                      the executables without their debug information,
#                      which is beside them in bin/.debug/NAME.debug (see
#                      tarnhollow_in_bundle);
#   Resources/         what the app looks up through its bundle: the
#                      interface's pictures, the app icons, the starter desktop;
#   CodeSignature.json the seal that makes it this app wherever it lies
#                      (Platform/CodeSigning/BundleSeal.h), put on by
#                      Tools/BundleSeal whenever the rest changes.
# The app finds its bundle as the folder holding its executable's folder, so
# the same layout works in the build tree and wherever it is installed.

set(TARNHOLLOW_BUNDLE "${PROJECT_BINARY_DIR}/Tarnhollow.app")
set(TARNHOLLOW_BUNDLE_BIN "${TARNHOLLOW_BUNDLE}/bin")
set(TARNHOLLOW_BUNDLE_RESOURCES "${TARNHOLLOW_BUNDLE}/Resources")
set(TARNHOLLOW_BUNDLE_DEBUG "${TARNHOLLOW_BUNDLE_BIN}/.debug")
set(TARNHOLLOW_BUNDLE_ID "io.velmorra.tarnhollow")

# The build's service settings. Each one left empty leaves its key out of
# Info.json, and the app goes without that service: without an https update
# feed and its public key the app has no update service at all.
set(TARNHOLLOW_UPDATE_FEED_URL "" CACHE STRING "The update feed's address (https); empty: no updates")
set(TARNHOLLOW_UPDATE_PUBLIC_KEY "" CACHE STRING "The update feed's public signing key (base64); empty: no updates")
set(TARNHOLLOW_UPDATE_CERTIFICATES "" CACHE STRING "The certificates (PEM file) the update feed's server must chain to; empty: the system's")
set(TARNHOLLOW_UPDATE_AWAY_SECONDS "" CACHE STRING "Seconds away from the keyboard before a quiet install (default 120)")
set(TARNHOLLOW_BUILD_NUMBER "${PROJECT_VERSION}" CACHE STRING "The bundle's build version (CFBundleVersion)")
set(TARNHOLLOW_SERVER_URL "" CACHE STRING "The account server's address; empty: the feedback address, or no account")
set(TARNHOLLOW_FEEDBACK_URL "" CACHE STRING "The feedback service's address; empty: no feedback")
set(TARNHOLLOW_SITE_URL "" CACHE STRING "The product's web site (https)")
set(TARNHOLLOW_GOOGLE_CLIENT_ID "" CACHE STRING "The Google sign-in client identifier; empty: no Google sign-in")
set(TARNHOLLOW_APPLE_SIGN_IN "" CACHE STRING "ON: Sign in with Apple through the system's sheet")
set(TARNHOLLOW_APPLE_SERVICES_ID "" CACHE STRING "The Services ID of Apple's web sign-in")
set(TARNHOLLOW_APPLE_WEB_RETURN "" CACHE STRING "The return address of Apple's web sign-in (https)")
set(TARNHOLLOW_TELEMETRY_APP_ID "" CACHE STRING "The usage counts' app identifier; empty: no usage counts")
set(TARNHOLLOW_TELEMETRY_TEST_MODE "" CACHE STRING "OFF: usage counts are real data (default: test data)")
# The key the bundle is sealed with: an Ed25519 private key in PEM. Empty: the
# builder's own, made on the first build in
# ${XDG_STATE_HOME:-~/.local/state}/tarnhollow-signing/ed25519.pem, so that
# every build and install of this user is the same app to the desktop.
set(TARNHOLLOW_SIGNING_KEY "" CACHE FILEPATH "The Ed25519 key (PEM) the bundle is sealed with; empty: the builder's own")

# A JSON text of `value`: a string's quotes and backslashes escaped.
function(tarnhollow_json_text value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Info.json, made again whenever a setting or the project's version changes.
# Each entry: KEY, how its value is written (text, flag: true or false,
# seconds: a number), the value; an empty value leaves the key out.
function(tarnhollow_bundle_info)
  set(entries
    CFBundleIdentifier text "${TARNHOLLOW_BUNDLE_ID}"
    CFBundleName text "Tarnhollow"
    CFBundleExecutable text "tarnhollow"
    CFBundleIconFile text "AppIcon.png"
    CFBundleShortVersionString text "${PROJECT_VERSION}"
    CFBundleVersion text "${TARNHOLLOW_BUILD_NUMBER}"
    SUFeedURL text "${TARNHOLLOW_UPDATE_FEED_URL}"
    SUPublicEDKey text "${TARNHOLLOW_UPDATE_PUBLIC_KEY}"
    TNUpdateCertificates text "${TARNHOLLOW_UPDATE_CERTIFICATES}"
    TNUpdateAwaySeconds seconds "${TARNHOLLOW_UPDATE_AWAY_SECONDS}"
    TNServerURL text "${TARNHOLLOW_SERVER_URL}"
    TNFeedbackURL text "${TARNHOLLOW_FEEDBACK_URL}"
    TNSiteURL text "${TARNHOLLOW_SITE_URL}"
    TNGoogleClientID text "${TARNHOLLOW_GOOGLE_CLIENT_ID}"
    TNAppleSignIn flag "${TARNHOLLOW_APPLE_SIGN_IN}"
    TNAppleServicesID text "${TARNHOLLOW_APPLE_SERVICES_ID}"
    TNAppleWebReturn text "${TARNHOLLOW_APPLE_WEB_RETURN}"
    TNTelemetryAppID text "${TARNHOLLOW_TELEMETRY_APP_ID}"
    TNTelemetryTestMode flag "${TARNHOLLOW_TELEMETRY_TEST_MODE}")
  set(info "{}")
  list(LENGTH entries count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR k "${i} + 1")
    math(EXPR v "${i} + 2")
    list(GET entries ${i} key)
    list(GET entries ${k} kind)
    list(GET entries ${v} value)
    if(value STREQUAL "")
      continue()
    endif()
    if(kind STREQUAL "flag")
      if(value)
        set(value "true")
      else()
        set(value "false")
      endif()
    elseif(kind STREQUAL "seconds")
      if(NOT value MATCHES "^[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "${key} must be a number of seconds, not \"${value}\"")
      endif()
    else()
      tarnhollow_json_text("${value}" value)
    endif()
    string(JSON info SET "${info}" "${key}" "${value}")
  endforeach()
  file(CONFIGURE OUTPUT "${TARNHOLLOW_BUNDLE}/Info.json" CONTENT "${info}\n")
endfunction()

# An executable of the bundle: built straight into its bin folder, and there,
# as a distribution's package does, split once linked into the program and
# its debug information. The debug information goes to bin/.debug/NAME.debug
# (as the compiler wrote it), named in the program by its debug link, where
# gdb (and with it the hang samples) and the sanitizers' reports look for it;
# the program keeps no symbols or debug sections. So the bundle that is
# sealed, run and installed holds the program alone, and the seal, which
# covers only the files of bin/ itself, is over the bytes a process runs.
function(tarnhollow_in_bundle target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARNHOLLOW_BUNDLE_BIN}")
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "The bundle's executables are split with objcopy (binutils), which CMake did not find")
  endif()
  set(debug "${TARNHOLLOW_BUNDLE_DEBUG}/${target}.debug")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${TARNHOLLOW_BUNDLE_DEBUG}"
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>" "${debug}"
    COMMAND "${CMAKE_OBJCOPY}" --strip-unneeded --remove-section=.comment "--add-gnu-debuglink=${debug}"
      "$<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()

# A file or folder of the bundle's resources, copied at configure time (and
# again when it changes).
function(tarnhollow_bundle_resource source destination)
  if(IS_DIRECTORY "${source}")
    file(GLOB_RECURSE files RELATIVE "${source}" CONFIGURE_DEPENDS "${source}/*")
    foreach(file ${files})
      configure_file("${source}/${file}" "${TARNHOLLOW_BUNDLE_RESOURCES}/${destination}/${file}" COPYONLY)
    endforeach()
  else()
    configure_file("${source}" "${TARNHOLLOW_BUNDLE_RESOURCES}/${destination}" COPYONLY)
  endif()
endfunction()

# `cmake --install BUILD --prefix DIR` puts the same bundle where a
# freedesktop system keeps an app's own files, DIR/lib/tarnhollow/
# Tarnhollow.app, with DIR/bin/tarnhollow (the bundle's launcher: the app on
# its own desktop with the live viewer) and DIR/bin/tarnhollow-desktop
# linked into it, the desktop entry DIR/share/applications/
# io.velmorra.tarnhollow.desktop and the icon in the hicolor theme.
# The bundle's files are copied as they were built and sealed (never
# relinked or stripped again), so the installed copy carries the same seal.
# The debug information stays in the build: the installed bin/.debug is a
# link to the build's, where gdb finds it for the installed executables too
# while that build is there.
function(tarnhollow_install_bundle)
  set(bundle "lib/tarnhollow/Tarnhollow.app")
  install(PROGRAMS "${TARNHOLLOW_BUNDLE_BIN}/tarnhollow" "${TARNHOLLOW_BUNDLE_BIN}/tarnhollow-desktop"
    "${TARNHOLLOW_BUNDLE_BIN}/tarnhollow-launch" "${TARNHOLLOW_BUNDLE_BIN}/osascript"
    DESTINATION "${bundle}/bin")
  install(FILES "${TARNHOLLOW_BUNDLE_BIN}/desktop-link.js" DESTINATION "${bundle}/bin")
  install(FILES "${TARNHOLLOW_BUNDLE}/Info.json" "${TARNHOLLOW_BUNDLE}/CodeSignature.json" DESTINATION "${bundle}")
  install(DIRECTORY "${TARNHOLLOW_BUNDLE_RESOURCES}" DESTINATION "${bundle}")
  install(FILES "${TARNHOLLOW_BUNDLE_RESOURCES}/AppIcon.png" DESTINATION "share/icons/hicolor/512x512/apps"
    RENAME "${TARNHOLLOW_BUNDLE_ID}.png")
  # The links and the desktop entry name the prefix installed to.
  set(entry "${PROJECT_SOURCE_DIR}/Sources/TarnhollowApp/${TARNHOLLOW_BUNDLE_ID}.desktop.in")
  install(CODE "
    set(debug \"${TARNHOLLOW_BUNDLE_DEBUG}\")
    set(bundle \"${bundle}\")
    set(entry \"${entry}\")
    set(id \"${TARNHOLLOW_BUNDLE_ID}\")
  ")
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
    foreach(pair "tarnhollow=tarnhollow-launch" "tarnhollow-desktop=tarnhollow-desktop")
      string(REGEX REPLACE "=.*" "" name "${pair}")
      string(REGEX REPLACE "^[^=]*=" "" target "${pair}")
      message(STATUS "Installing: ${root}/bin/${name} -> ../${bundle}/bin/${target}")
      file(REMOVE "${root}/bin/${name}")
      file(CREATE_LINK "../${bundle}/bin/${target}" "${root}/bin/${name}" SYMBOLIC)
    endforeach()
    set(link "${root}/${bundle}/bin/.debug")
    message(STATUS "Installing: ${link} -> ${debug}")
    if(IS_SYMLINK "${link}")
      file(REMOVE "${link}")
    endif()
    file(CREATE_LINK "${debug}" "${link}" SYMBOLIC)
    file(READ "${entry}" text)
    string(REPLACE "@EXEC@" "${CMAKE_INSTALL_PREFIX}/bin/tarnhollow" text "${text}")
    string(REPLACE "@ICON@" "${id}" text "${text}")
    message(STATUS "Installing: ${root}/share/applications/${id}.desktop")
    file(WRITE "${root}/share/applications/${id}.desktop" "${text}")
  ]])
endfunction()
