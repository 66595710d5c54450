heart
scanner
chequers
rings
