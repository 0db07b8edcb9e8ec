{ Stands in for the host's two data sets when a commission script is compiled with Free Pascal
  (fpc -Mdelphi -Fahoststandin): cds holds the variable records, cdsMainData the figures.

  Run the program with one argument, a file of lines (names and texts in hexadecimal bytes, so that the
  script's code page never matters; numbers as counts of 1/10000):
    F <name> <count>                  a figure of cdsMainData
    V <name> <type> <count> <text>    a record of cds (text "-" for empty)
  Records VarSumDeduct and VarDeductNamedClock of type "数值" are added when the file has none.
  On success it prints "RESULT <VarSumDeduct> <VarDeductNamedClock>" (counts); a field the figures lack
  prints "MISSING <name>" and exits with 3; an arithmetic fault ends in the run-time error 200 or 207
  (or prints "FAULT" and exits with 207 when the last statement left it pending). }
unit hoststandin;

{$mode delphi}{$H+}

interface

type
  TLocateOption = (loCaseInsensitive, loPartialKey);
  TLocateOptions = set of TLocateOption;

  TStandInSet = class;

  TStandInField = class
  private
    FOwner: TStandInSet;
    FName: AnsiString;
    function GetAsCurrency: Currency;
    procedure SetAsCurrency(const Value: Currency);
    function GetAsString: AnsiString;
  public
    property AsCurrency: Currency read GetAsCurrency write SetAsCurrency;
    property AsString: AnsiString read GetAsString;
  end;

  TStandInSet = class
  private
    FNames, FTypes, FTexts: array of AnsiString;
    FCounts: array of Int64;
    FCurrent: Integer;
    FIsMain: Boolean;
    FField: TStandInField;
    function Find(const Name: AnsiString): Integer;
    procedure Add(const Name, VarType: AnsiString; Count: Int64; const Text: AnsiString);
  public
    function Locate(const KeyFields: AnsiString; const KeyValues: AnsiString; Options: TLocateOptions): Boolean;
    function FieldByName(const FieldName: AnsiString): TStandInField;
    procedure Edit;
    procedure Post;
  end;

var
  cds, cdsMainData: TStandInSet;

implementation

const
  NumberType = #$CA#$FD#$D6#$B5; { "数值" in code page 936 }

{ Raises a pending x87 fault now, at a known place. }
procedure Flush; assembler; nostackframe;
asm
  fwait
end;

{ The x87 status word, read without raising what is pending. }
function StatusWord: Word; assembler; nostackframe;
asm
  fnstsw %ax
end;

{ The program's end: reports the results, or a fault the last statement left pending. }
procedure Report;
begin
  if (ExitCode = 0) and (StatusWord and $0D <> 0) then
  begin
    asm
      fnclex
    end;
    WriteLn('FAULT');
    ExitCode := 207;
  end;
  if ExitCode = 0 then
    WriteLn('RESULT ', cds.FCounts[cds.Find('VarSumDeduct')], ' ',
      cds.FCounts[cds.Find('VarDeductNamedClock')]);
end;

function HexDigit(C: AnsiChar): Integer;
begin
  case C of
    '0'..'9': Result := Ord(C) - Ord('0');
    'A'..'F': Result := Ord(C) - Ord('A') + 10;
    'a'..'f': Result := Ord(C) - Ord('a') + 10;
  else
    Result := 0;
  end;
end;

function FromHex(const S: AnsiString): AnsiString;
var
  I: Integer;
begin
  Result := '';
  if S = '-' then
    Exit;
  SetLength(Result, Length(S) div 2);
  for I := 1 to Length(S) div 2 do
    Result[I] := AnsiChar(HexDigit(S[2 * I - 1]) * 16 + HexDigit(S[2 * I]));
end;

function ToHex(const S: AnsiString): AnsiString;
const
  Digits: array[0..15] of AnsiChar = '0123456789ABCDEF';
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    Result := Result + Digits[Ord(S[I]) shr 4] + Digits[Ord(S[I]) and 15];
end;

function SameBytes(const A, B: AnsiString): Boolean;
begin
  Result := (Length(A) = Length(B)) and ((Length(A) = 0) or (CompareByte(A[1], B[1], Length(A)) = 0));
end;

function TStandInSet.Find(const Name: AnsiString): Integer;
var
  I: Integer;
begin
  for I := 0 to High(FNames) do
    if SameBytes(FNames[I], Name) then
      Exit(I);
  Result := -1;
end;

procedure TStandInSet.Add(const Name, VarType: AnsiString; Count: Int64; const Text: AnsiString);
var
  N: Integer;
begin
  N := Length(FNames);
  SetLength(FNames, N + 1);
  SetLength(FTypes, N + 1);
  SetLength(FTexts, N + 1);
  SetLength(FCounts, N + 1);
  FNames[N] := Name;
  FTypes[N] := VarType;
  FCounts[N] := Count;
  FTexts[N] := Text;
end;

function TStandInSet.Locate(const KeyFields: AnsiString; const KeyValues: AnsiString;
  Options: TLocateOptions): Boolean;
var
  I: Integer;
begin
  Flush;
  I := Find(KeyValues);
  Result := I >= 0;
  if Result then
    FCurrent := I;
end;

function TStandInSet.FieldByName(const FieldName: AnsiString): TStandInField;
begin
  if FIsMain and (Find(FieldName) < 0) then
  begin
    WriteLn('MISSING ', ToHex(FieldName));
    Halt(3);
  end;
  FField.FName := FieldName;
  Result := FField;
end;

procedure TStandInSet.Edit;
begin
end;

procedure TStandInSet.Post;
begin
  Flush;
end;

function TStandInField.GetAsCurrency: Currency;
var
  Count: Int64;
begin
  with FOwner do
    if FIsMain then
      Count := FCounts[Find(FName)]
    else
      Count := FCounts[FCurrent];
  PInt64(@Result)^ := Count;
end;

procedure TStandInField.SetAsCurrency(const Value: Currency);
begin
  Flush;
  FOwner.FCounts[FOwner.FCurrent] := PInt64(@Value)^;
end;

function TStandInField.GetAsString: AnsiString;
begin
  if FName = 'F_VARTYPE' then
    Result := FOwner.FTypes[FOwner.FCurrent]
  else
    Result := FOwner.FTexts[FOwner.FCurrent];
end;

function NewSet(IsMain: Boolean): TStandInSet;
begin
  Result := TStandInSet.Create;
  Result.FIsMain := IsMain;
  Result.FField := TStandInField.Create;
  Result.FField.FOwner := Result;
end;

function Word(var Line: AnsiString): AnsiString;
var
  P: Integer;
begin
  P := Pos(' ', Line);
  if P = 0 then
    P := Length(Line) + 1;
  Result := Copy(Line, 1, P - 1);
  Delete(Line, 1, P);
end;

procedure Load(const Path: AnsiString);
var
  F: Text;
  Line, Kind, Name, VarType: AnsiString;
  Count: Int64;
  Code: Integer;
begin
  Assign(F, Path);
  Reset(F);
  while not Eof(F) do
  begin
    ReadLn(F, Line);
    Kind := Word(Line);
    Name := FromHex(Word(Line));
    if Kind = 'F' then
    begin
      Val(Word(Line), Count, Code);
      cdsMainData.Add(Name, '', Count, '');
    end
    else if Kind = 'V' then
    begin
      VarType := FromHex(Word(Line));
      Val(Word(Line), Count, Code);
      cds.Add(Name, VarType, Count, FromHex(Word(Line)));
    end
    else
      Code := 1;
    if Code <> 0 then
    begin
      WriteLn('BAD FIGURES ', Path);
      Halt(4);
    end;
  end;
  Close(F);
  if cds.Find('VarSumDeduct') < 0 then
    cds.Add('VarSumDeduct', NumberType, 0, '');
  if cds.Find('VarDeductNamedClock') < 0 then
    cds.Add('VarDeductNamedClock', NumberType, 0, '');
end;

initialization
  cds := NewSet(False);
  cdsMainData := NewSet(True);
  Load(ParamStr(1));
  { Exit procedures still run with the standard output open, unlike finalization sections. }
  AddExitProc(@Report);
end.
