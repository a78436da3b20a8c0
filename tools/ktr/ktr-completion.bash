# Bash completion for ktr: commands and sub-commands (from 'ktr help
# --words', so they follow the program), printer names after --printer, -d
# and where a command takes a printer, and papers and media after --paper
# and --media.

_ktr_words() {
    # The printer a command line names, for its papers and media.
    local printer="" i
    for ((i = 1; i < ${#COMP_WORDS[@]} - 1; i++)); do
        case "${COMP_WORDS[i]}" in
        --printer | -d) printer="${COMP_WORDS[i + 1]}" ;;
        esac
    done
    case "$1" in
    printers) ktr printer list --names 2>/dev/null ;;
    papers) ktr paper list ${printer:+--printer "$printer"} 2>/dev/null | awk 'NR > 1 { print $1 }' ;;
    media) ktr media list ${printer:+--printer "$printer"} 2>/dev/null | awk 'NR > 1 { print $1 }' ;;
    esac
}

_ktr() {
    local cur prev words=() i command="" sub=""
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD - 1]}"
    local IFS=$'\n'

    case "$prev" in
    --printer | -d)
        COMPREPLY=($(compgen -W "$(_ktr_words printers)" -- "$cur"))
        return
        ;;
    --paper)
        COMPREPLY=($(compgen -W "$(_ktr_words papers)" -- "$cur"))
        return
        ;;
    --media)
        COMPREPLY=($(compgen -W "$(_ktr_words media)" -- "$cur"))
        return
        ;;
    --store | -o | --output | --port | --form | --preview | --state | --socket | --spool)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac

    # The command and sub-command given so far (options and their values
    # left out).
    for ((i = 1; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
        --store) ((i++)) ;;
        -*) ;;
        *)
            if [[ -z "$command" ]]; then
                command="${COMP_WORDS[i]}"
            elif [[ -z "$sub" ]]; then
                sub="${COMP_WORDS[i]}"
            fi
            ;;
        esac
    done

    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "--help --printer --quiet" -- "$cur"))
        return
    fi
    if [[ -z "$command" ]]; then
        COMPREPLY=($(compgen -W "$(ktr help --words 2>/dev/null)" -- "$cur"))
        return
    fi
    local subs
    subs="$(ktr help --words "$command" 2>/dev/null)"
    if [[ -n "$subs" && -z "$sub" ]]; then
        COMPREPLY=($(compgen -W "$subs" -- "$cur"))
        return
    fi
    case "$command" in
    print | colour-preview | form | dump | preview) COMPREPLY=($(compgen -f -- "$cur")) ;;
    *) COMPREPLY=($(compgen -W "$(_ktr_words printers)" -- "$cur")) ;;
    esac
}

complete -o filenames -F _ktr ktr
