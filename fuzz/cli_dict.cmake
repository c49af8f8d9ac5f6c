# Writes the libFuzzer dictionary of vistrel-cli's command line from its bash
# completion, which vistrel-cli-docs makes from the option table: every option
# name and every listed value word, so the dictionary never falls behind.
#   cmake -DCOMPLETION=<completion file> -DOUTPUT=<dict> -P cli_dict.cmake
file(READ "${COMPLETION}" text)
set(tokens)
string(REGEX MATCHALL "compgen -W \"[^\"]*\"" lists "${text}")
foreach(list IN LISTS lists)
  string(REGEX REPLACE "^compgen -W \"([^\"]*)\"$" "\\1" words "${list}")
  string(REPLACE " " ";" words "${words}")
  list(APPEND tokens ${words})
endforeach()
list(REMOVE_DUPLICATES tokens)
set(dict "# vistrel-cli options and value words, from the bash completion. Arguments are split at NUL.\n")
set(index 0)
foreach(token IN LISTS tokens)
  string(APPEND dict "t${index}=\"${token}\"\n")
  math(EXPR index "${index} + 1")
endforeach()
# Separators and values the parser treats specially.
foreach(extra IN ITEMS "\\x00" "--" "-" "=" "auto" "0.25," "1e308" "-1")
  string(APPEND dict "t${index}=\"${extra}\"\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}" "${dict}")
