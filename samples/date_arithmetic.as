; Ciswwra sample: date arithmetic with Julian Day Numbers. Ends by itself.
#include "Ciswwra.as"

	screen 0, 400, 260
	title "“ú•t‚ÌŒvZ"

#ifdef __hsp30__
	year = gettime(0)	; HSP 3: gettime is a function
	month = gettime(1)
	day = gettime(3)
#else
	gettime year, 0
	gettime month, 1
	gettime day, 3
#endif

	julius year, month, day
	today = stat
	julius 2000, 1, 1
	mes "2000 ”N 1 Œ 1 “ú‚©‚ç¡“ú‚Ü‚Å " + (today - stat) + " “ú"

	youbi year, month, day
	mes "¡“ú‚Ì—j“ú: " + stat + " (0 ‚ª“ú—j)"

	julius year, month, day + 100	; days past the month's end run on into the next months
	mes "100 “úŒã‚Ì’Ê“ú: " + stat

	exdate year, 0
	if stat = 0 : mes "" + year + " ”N‚Í‚¤‚é‚¤”N‚Å‚·"
	if stat = 1 : mes "" + year + " ”N‚Í•½”N‚Å‚·"
	exdate year, 1
	mes "t•ª‚Ì“ú: 3 Œ " + stat + " “ú"
	exdate year, 2
	mes "H•ª‚Ì“ú: 9 Œ " + stat + " “ú"
	exdate year, 3
	mes "\“ñx‚ÌˆÊ’u: " + stat + " (0 ‚ªq)"
	wait 500
	end
