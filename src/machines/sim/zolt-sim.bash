# bash completion for zolt-sim. The options, and which of them take a value,
# come from the program's own --help, so they always match the program.
# The name of the value that option $2 takes, by the list $1.
_zolt_sim_value() { awk -v o="$2" '$1 == o { print $2 }' <<<"$1"; }

_zolt_sim() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    # One line per option: its name, and the name of its value if it takes one.
    local options
    options=$("${COMP_WORDS[0]}" --help 2>/dev/null | sed -nE 's/^  (--[a-z0-9-]+)( [^ ]+)?  .*/\1\2/p')

    # Past the options: the program's own arguments, a position, then a file.
    # After --grade its files come, up to "--".
    local i w first=0 grading=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $w == -- ]]; then first=$((i + 1)); break; fi
        [[ $w == --grade ]] && grading=1
        if [[ $w != -* ]]; then ((grading)) && continue; first=$i; break; fi
        [[ -n $(_zolt_sim_value "$options" "$w") ]] && ((i++))
    done
    if ((first > 0)); then
        if ((COMP_CWORD == first)); then COMPREPLY=($(compgen -W 'a b' -- "$cur"))
        else COMPREPLY=($(compgen -f -- "$cur")); fi
        return
    fi

    local value
    value=$(_zolt_sim_value "$options" "$prev")
    if [[ -n $value ]]; then
        [[ $value == *FILE* ]] && COMPREPLY=($(compgen -f -- "$cur"))
        # A challenge's id, as --challenges lists them.
        [[ $value == ID ]] && COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" --challenges 2>/dev/null | cut -f1)" -- "$cur"))
        # A value of a few words, as ru|en.
        [[ $value == *'|'* ]] && COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur"))
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(awk '{ print $1 }' <<<"$options")" -- "$cur"))
    elif ((grading)); then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        COMPREPLY=($(compgen -W 'a b' -- "$cur"))
    fi
}
complete -o filenames -F _zolt_sim zolt-sim
