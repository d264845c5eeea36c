# The app's bundle, as a person runs it: build/<preset>/Tarnhollow.app holds
#   Info.json          the bundle's information (identifier, versions, the
#                      build's service settings), written by this file alone;
#   bin/               the app `tarnhollow`, the desktop tool
#                      `tarnhollow-desktop` it starts, and the script runner
#                      `osascript` (with its worker) it drives browsers with;
#   Resources/         what the app looks up through its bundle: the
#                      interface's pictures, the app icons, the starter desktop.
# The app finds its bundle as the folder holding its executable's folder, so
# the same layout works in the build tree and wherever it is installed.

set(TARNHOLLOW_BUNDLE "${PROJECT_BINARY_DIR}/Tarnhollow.app")
set(TARNHOLLOW_BUNDLE_BIN "${TARNHOLLOW_BUNDLE}/bin")
set(TARNHOLLOW_BUNDLE_RESOURCES "${TARNHOLLOW_BUNDLE}/Resources")
set(TARNHOLLOW_BUNDLE_ID "io.velmorra.tarnhollow")

# The build's service settings. Each one left empty leaves its key out of
# Info.json, and the app goes without that service: without an https update
# feed and its public key the app has no update service at all.
set(TARNHOLLOW_UPDATE_FEED_URL "" CACHE STRING "The update feed's address (https); empty: no updates")
set(TARNHOLLOW_UPDATE_PUBLIC_KEY "" CACHE STRING "The update feed's public signing key (base64); empty: no updates")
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

# Info.json, made again whenever a setting or the project's version changes.
function(tarnhollow_bundle_info)
  set(info "{}")
  foreach(pair
      "CFBundleIdentifier=${TARNHOLLOW_BUNDLE_ID}"
      "CFBundleName=Tarnhollow"
      "CFBundleExecutable=tarnhollow"
      "CFBundleShortVersionString=${PROJECT_VERSION}"
      "CFBundleVersion=${TARNHOLLOW_BUILD_NUMBER}")
    string(REGEX REPLACE "=.*" "" key "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
    string(JSON info SET "${info}" "${key}" "\"${value}\"")
  endforeach()
  foreach(pair
      "SUFeedURL=TARNHOLLOW_UPDATE_FEED_URL" "SUPublicEDKey=TARNHOLLOW_UPDATE_PUBLIC_KEY"
      "TNServerURL=TARNHOLLOW_SERVER_URL" "TNFeedbackURL=TARNHOLLOW_FEEDBACK_URL" "TNSiteURL=TARNHOLLOW_SITE_URL"
      "TNGoogleClientID=TARNHOLLOW_GOOGLE_CLIENT_ID" "TNAppleServicesID=TARNHOLLOW_APPLE_SERVICES_ID"
      "TNAppleWebReturn=TARNHOLLOW_APPLE_WEB_RETURN" "TNTelemetryAppID=TARNHOLLOW_TELEMETRY_APP_ID")
    string(REGEX REPLACE "=.*" "" key "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" setting "${pair}")
    if(NOT "${${setting}}" STREQUAL "")
      string(REPLACE "\\" "\\\\" value "${${setting}}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(JSON info SET "${info}" "${key}" "\"${value}\"")
    endif()
  endforeach()
  foreach(pair "TNAppleSignIn=TARNHOLLOW_APPLE_SIGN_IN" "TNTelemetryTestMode=TARNHOLLOW_TELEMETRY_TEST_MODE")
    string(REGEX REPLACE "=.*" "" key "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" setting "${pair}")
    if(NOT "${${setting}}" STREQUAL "")
      if(${setting})
        string(JSON info SET "${info}" "${key}" "true")
      else()
        string(JSON info SET "${info}" "${key}" "false")
      endif()
    endif()
  endforeach()
  if(NOT TARNHOLLOW_UPDATE_AWAY_SECONDS STREQUAL "")
    if(NOT TARNHOLLOW_UPDATE_AWAY_SECONDS MATCHES "^[0-9]+(\\.[0-9]+)?$")
      message(FATAL_ERROR "TARNHOLLOW_UPDATE_AWAY_SECONDS must be a number of seconds")
    endif()
    string(JSON info SET "${info}" "TNUpdateAwaySeconds" "${TARNHOLLOW_UPDATE_AWAY_SECONDS}")
  endif()
  file(CONFIGURE OUTPUT "${TARNHOLLOW_BUNDLE}/Info.json" CONTENT "${info}\n")
endfunction()

# An executable of the bundle: built straight into its bin folder.
function(tarnhollow_in_bundle target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARNHOLLOW_BUNDLE_BIN}")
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
