#!/usr/bin/env python3
"""Independent reference for the whole-run tests of kintab.

Recomputes each session from the formulas with Python floats (IEEE double, the same C
math library) and formats the numbers with the decimal module (the value taken to 18
significant digits, then rounded half up), then writes for every case:
  <case>.in   what is piped into kintab
  <case>.out  what kintab must write to standard output
  <case>.err  what kintab must write to standard error
  <case>.prn  the printer file, for printer runs
Run it from this folder after a deliberate change of the expected text, and look at
the differences before keeping them.
"""
import math, sys
from decimal import Decimal, ROUND_HALF_UP, ROUND_HALF_EVEN, Context

PI = 3.14159

def F(v, w, d):
    if v == 0:
        s = "0" + ("." + "0"*d if d > 0 else "")
        return s.rjust(w)
    neg = v < 0
    x = Decimal(abs(v))  # exact binary value
    x18 = Context(prec=18, rounding=ROUND_HALF_EVEN).plus(x)
    q = Decimal(1).scaleb(-d)
    r = x18.quantize(q, rounding=ROUND_HALF_UP)
    s = format(r, 'f')
    if neg: s = "-" + s
    return s.rjust(w)

def I(v, w):
    return str(int(Decimal(v).to_integral_value(rounding=ROUND_HALF_EVEN))).rjust(w)

def kin(E1, M1, M2, PrQ, Z, A, Qgg, R):
    k = {}
    k['R'] = R
    E11 = E1*M2/(M1+M2); M3 = (M1+M2)*R/(R+1); M4 = (M1+M2)/(R+1)
    TKES = 0.0
    if PrQ == 0: TKER = E11; Q = 0.0
    elif PrQ == 1:
        TKES = 0.1065*Z*Z/math.exp(math.log(A)*(1.0/3.0)) + 20.1
        TKER = TKES*4*M3*M4/((M3+M4)*(M3+M4)); Q = TKER - E11
    else: Q = Qgg; TKER = E11 + Q
    E31 = TKER/(R+1); E41 = TKER*R/(R+1)
    V31 = math.sqrt(2*E31/M3); V41 = math.sqrt(2*E41/M4); VCM = math.sqrt(2*M1*E1)/(M1+M2)
    K3 = VCM/V31; K4 = VCM/V41
    if K3 < 1: TETMAX = 180.0
    elif K3 == 1: TETMAX = 90.0
    else:
        x = V31/VCM; TETMAX = math.atan(x/math.sqrt(1-x*x))*180/PI
    return dict(R=R,E11=E11,M3=M3,M4=M4,TKES=TKES,TKER=TKER,Q=Q,E31=E31,E41=E41,V31=V31,V41=V41,VCM=VCM,K3=K3,K4=K4,TETMAX=TETMAX)

def row(k, E1, TET3, SGN):
    th = TET3*PI/180
    st = math.sin(th)
    S = k['K3']*k['K3']*st*st
    if S >= 1: return None
    r = k['K3']*math.cos(th) + SGN*math.sqrt(1-S)
    E3 = k['E31']*r*r
    v = math.sqrt(2*E3/k['M3'])
    c = (v*math.cos(th) - k['VCM'])/k['V31']
    s = 1 - c*c
    if s < 0:
        if -s >= 1e-12: return None  # a real miss; smaller is rounding of |c| = 1
        s = 0.0
    a = PI/2 if c == 0 else math.atan(math.sqrt(s)/abs(c))
    if c < 0: a = PI - a
    TET31 = a*180/PI
    phi = (180 - TET31)*PI/180
    den = k['K4'] + math.cos(phi)
    if den == 0: TET4 = 90.0
    else:
        t = math.sin(phi)/den
        TET4 = math.atan(t)*180/PI
        if t < 0: TET4 += 180
    E4 = E1 + k['Q'] - E3
    return (TET3, E3, TET4, E4, TET31)

def sweep(k, E1, step, SGN):
    out = []
    t = 0.0
    while t <= k['TETMAX']:
        r = row(k, E1, t, SGN)
        if r: out.append(r)
        t += step
    return out

def header(inp, k):
    E1,M1,M2,PrQ,Z,A = inp['E1'],inp['M1'],inp['M2'],inp['PrQ'],inp['Z'],inp['A']
    L = []
    L.append(" E1="+F(E1,6,1)+"   M1="+I(M1,4)+"    M2="+I(M2,4)+"   Q="+F(k['Q'],6,3)+"   Z="+I(Z,4)+"   A="+I(A,4))
    L.append(" E11="+F(k['E11'],7,2)+"  M3="+F(k['M3'],7,1)+"  M4="+F(k['M4'],7,1)+"  E31="+F(k['E31'],7,2)+"  E41="+F(k['E41'],7,2))
    L.append(" TKES="+F(k['TKES'],7,2)+"  TKER="+F(k['TKER'],7,2)+"  K3="+F(k['K3'],7,5)+"  K4="+F(k['K4'],7,5))
    L.append(" "*23+"R="+F(k['R'],5,2))
    L.append("")
    L.append("-"*56)
    L.append(":"+" "*54+":")
    L.append(": TET3  :   E3      :   TET4  :     E4     :    TET31  :")
    L.append(":       :           :         :            :           :")
    L.append("-"*56)
    return L

def rowtext(r):
    return F(r[0],6,1)+F(r[1],11,2)+"   :   "+F(r[2],5,1)+F(r[3],11,2)+"   :   "+F(r[4],5,1)


def blocks(inp, Rs, nl):
    out = ""
    for R in Rs:
        k = kin(inp['E1'],inp['M1'],inp['M2'],inp['PrQ'],inp['Z'],inp['A'],inp.get('Qgg',0.0),R)
        for l in header(inp,k): out += l + nl
        for r in sweep(k, inp['E1'], inp['step'], 1): out += rowtext(r) + nl
        out += nl
        if k['K3'] > 1:
            for r in sweep(k, inp['E1'], inp['step'], -1): out += rowtext(r) + nl
            out += "\f" + nl
    return out

FIRST = " WRITE N, E1, M1, M2, PrQ(0,1,-1), Z, A, step  : "


def case(name, inp, ratios, device, rejected_keys="", extra_keys=None):
    """One session typed as a user would: the numbers, Qgg, the ratios, the device key."""
    nums = "%d %s %s %s %d %s %s %s" % (
        len(ratios), inp['E1'], inp['M1'], inp['M2'], inp['PrQ'], inp['Z'], inp['A'], inp['step'])
    typed = nums + "\n"
    if inp['PrQ'] == -1:
        typed += "%s\n" % inp['Qgg']
    for R in ratios:
        typed += "%s\n" % R
    typed += rejected_keys + device
    shown = FIRST
    if inp['PrQ'] == -1:
        shown += " WRITE  Qgg : "
    shown += " WRITE R(I) I=1,N : \n\n WRITE Terminal or Printer (T/P) "
    shown += "\a" * len(rejected_keys) + device + "\n"
    values = dict(inp)
    for key in ('E1', 'M1', 'M2', 'Z', 'A', 'step', 'Qgg'):
        values[key] = float(values.get(key, 0))
    rs = [float(r) for r in ratios]
    if device == 'P':
        shown += "\n" * len(rs)
        prn = blocks(values, rs, "\r\n")
        err = "kintab: printer output written to kintab.prn\n"
    else:
        text = blocks(values, rs, "\n")
        # The empty terminal line before each header.
        shown += text.replace(" E1=", "\n E1=")
        # One key for every pause: after each header and each row.
        pauses = text.count(" E1=") + sum(1 for line in text.split("\n") if "   :   " in line and not line.startswith(":"))
        typed += "k" * pauses if extra_keys is None else extra_keys
        prn = None
        err = ""
    with open(name + ".in", "w", newline="") as f:
        f.write(typed)
    with open(name + ".out", "w", newline="") as f:
        f.write(shown)
    with open(name + ".err", "w", newline="") as f:
        f.write(err)
    if prn is not None:
        with open(name + ".prn", "w", newline="") as f:
            f.write(prn)


if __name__ == "__main__":
    # 12C + 197Au elastic at 100 MeV to the printer.
    case("printer_elastic",
         dict(E1="100", M1="12", M2="197", PrQ=0, Z="85", A="209", step="10"), ["0.0609"], "P")
    # Heavy on light: two sweeps per ratio, on the terminal, two ratios.
    case("terminal_two_sweeps",
         dict(E1="50", M1="20", M2="12", PrQ=0, Z="16", A="32", step="5"),
         ["1.6666667", "1"], "T")
    # A typed Q value on the terminal; refused device keys ring the bell.
    case("terminal_qgg",
         dict(E1="30", M1="4", M2="12", PrQ=-1, Z="8", A="16", step="15", Qgg="-2.5"),
         ["0.333333333333"], "T", rejected_keys="tp\n")
    # Systematics with a fast centre of mass: two sweeps and the form feed on the printer.
    case("printer_systematics",
         dict(E1="1000", M1="20", M2="12", PrQ=1, Z="10", A="32", step="2"), ["3", "0.5"], "P")
