; Checks of the HSP 3 script tests. Each check adds one line to the log that the harness reads:
;   ok COMMAND: what - value
;   FAIL COMMAND: what - expected ..., got ...
; check_done adds "end" and saves the log as hsp3.log in the current folder.
#module ciswwra_check
#deffunc check_start
	sdim logtext, 8192
	return

#deffunc check_add str text
	notesel logtext
	noteadd text
	noteunsel
	return

; An integer the script saw against the one the system gives.
#deffunc check_int str command, str what, int expected, int got
	if expected = got {
		check_add "ok " + command + ": " + what + " - " + got
	} else {
		check_add "FAIL " + command + ": " + what + " - expected " + expected + ", got " + got
	}
	return

; A string the script saw against the one the system gives.
#deffunc check_str str command, str what, str expected, str got
	if expected = got {
		check_add "ok " + command + ": " + what + " - \"" + got + "\""
	} else {
		check_add "FAIL " + command + ": " + what + " - expected \"" + expected + "\", got \"" + got + "\""
	}
	return

; A condition, with the value that decided it.
#deffunc check_true str command, str what, int condition, str seen
	if condition {
		check_add "ok " + command + ": " + what + " - " + seen
	} else {
		check_add "FAIL " + command + ": " + what + " - got " + seen
	}
	return

#deffunc check_done
	check_add "end"
	notesel logtext
	notesave "hsp3.log"
	noteunsel
	return
#global
