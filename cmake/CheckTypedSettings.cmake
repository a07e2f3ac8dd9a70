# Holds every setting read or written outside core to its typed key (core/SettingKeys.h), so
# that a key's stored name and the type it is read as are written once. Run as
#   cmake -DSRC_DIR=<tree> [-DKEYS=<SettingKeys.h>] [-DACCOUNT_KEYS=<AccountRecord.h>]
#         [-DEXCEPT=<regex;regex>] [-DSTORE_WORDS=<name;name>] -P CheckTypedSettings.cmake
# The stored names are taken from KEYS (by default SRC_DIR/core/SettingKeys.h), so a key added
# there is covered at once, and from ACCOUNT_KEYS when given (the signed-in account's keys,
# "static constexpr char kName[] = "storedName";"). It reads every source below SRC_DIR
# outside core/ (and outside the folders EXCEPT's regular expressions match, by their path
# below SRC_DIR) and fails, naming the file and the line, for each string literal that spells
# one of those names. Comments may name a key. A literal that is a field of a request, a reply
# or a share sheet and only happens to share a stored name is listed below with its file; the
# names of STORE_WORDS (words the platform's replies and the address book use as well: "mobile",
# "email") count only on a line that reads or writes the settings store.
cmake_minimum_required(VERSION 3.25)

if(NOT SRC_DIR)
  message(FATAL_ERROR "SRC_DIR is not set")
endif()
get_filename_component(SRC_DIR "${SRC_DIR}" ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
if(NOT KEYS)
  set(KEYS "${SRC_DIR}/core/SettingKeys.h")
endif()

# "file|literal": the same word, but not a setting.
set(not_settings
  # The store itself names the keys it keeps in the credential store (it lies below core).
  "platform/SettingsStore.h|xvpsw" "platform/SettingsStore.h|qqLoginOpenId" "platform/SettingsStore.h|qqLoginToken"
  # A share sheet's platform and an address book's label.
  "platform/SocialShare.h|email" "platform/addressbook/AddressBookLabel.h|mobile"
  # Fields of the sign-in reply.
  "screens/account/SignInOutcome.cpp|mobile" "screens/account/SignInOutcome.cpp|email"
  # The store keeps a password change's new password in the credential store by this name.
  "platform/SettingsStore.h|kPasswordChangeTo")

file(STRINGS "${KEYS}" key_lines REGEX "SettingKey<[^>]+> +[A-Za-z0-9_]+\\{\"[^\"]+\"\\}")
set(names "")
foreach(line IN LISTS key_lines)
  string(REGEX MATCH "\\{\"([^\"]+)\"\\}" _ "${line}")
  list(APPEND names "${CMAKE_MATCH_1}")
endforeach()
if(ACCOUNT_KEYS)
  file(STRINGS "${ACCOUNT_KEYS}" account_lines REGEX "static constexpr char k[A-Za-z0-9_]+\\[\\] = \"[A-Za-z_][A-Za-z0-9_]*\";")
  foreach(line IN LISTS account_lines)
    string(REGEX MATCH "= \"([A-Za-z0-9_]+)\";" _ "${line}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  list(REMOVE_DUPLICATES names)
endif()
list(LENGTH names nkeys)
if(nkeys EQUAL 0)
  message(FATAL_ERROR "no setting keys found in ${KEYS}")
endif()
list(JOIN names "|" any_name)

pavo_source_files("${SRC_DIR}" sources EXCEPT core ${EXCEPT})
set(failures 0)
set(store_call "PublicFunction::|SettingsStore|[sg]etLocal")
foreach(rel IN LISTS sources)
  file(READ "${SRC_DIR}/${rel}" text)
  if(NOT text MATCHES "\"(${any_name})\"")
    continue()
  endif()
  pavo_text_lines("${text}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Drop a line comment (a "//" that does not follow a colon, as in a URL).
    string(REGEX REPLACE "(^|[^:])//.*$" "\\1" code "${line}")
    string(REGEX MATCHALL "\"[^\"]*\"" literals "${code}")
    foreach(literal IN LISTS literals)
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" name "${literal}")
      if(name IN_LIST STORE_WORDS AND NOT code MATCHES "${store_call}")
        continue()
      endif()
      if(name IN_LIST names AND NOT "${rel}|${name}" IN_LIST not_settings)
        message(NOTICE "${rel}:${number}: \"${name}\" is a setting: read it through its typed key in core/SettingKeys.h "
                       "(or the account's name in core/AccountRecord.h)")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
list(LENGTH sources nfiles)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} literal(s) spell a setting key outside core (${nkeys} keys, ${nfiles} files read)")
endif()
message(STATUS "typed settings: ${nkeys} keys, ${nfiles} files read")
