#pragma once

#include <QByteArray>
#include <QString>

// The complete vocabulary between the tool and an SMC3 board: which frame carries which
// parameter, how values are packed, the read requests and the one-shot commands. Other code only
// decides when to send.
namespace velmarin::wire {

// Targets, word 0..1023 (512 = middle).
inline constexpr char kTargetM1 = 'A';
inline constexpr char kTargetM2 = 'B';

// Gains, one word frame each; the answers to their read requests use the same ids.
inline constexpr char kKp1 = 'D', kKp2 = 'E', kKi1 = 'G', kKi2 = 'H';
inline constexpr char kKd1 = 'J', kKd2 = 'K', kKs1 = 'M', kKs2 = 'N';
// Byte pairs: (PWM min, PWM max), (limit, clip), (dead zone, PWM rev).
inline constexpr char kPwm1 = 'P', kPwm2 = 'Q';
inline constexpr char kLimClip1 = 'S', kLimClip2 = 'T';
inline constexpr char kDeadRev1 = 'V', kDeadRev2 = 'W';
// PID divider as (divider, 0); its read-back answer is 'Y' with the divider in v1's upper nibble.
inline constexpr char kDivider = 'Z';
inline constexpr char kDividerAnswer = 'Y';
// PWM frequency as (kHz, kHz).
inline constexpr char kPwmFreq = '~';

// Telemetry answers: 'A'/'B' (feedback byte, target byte), 'a'/'b' (ignored, PWM byte).
inline constexpr char kPwmOut1 = 'a';
inline constexpr char kPwmOut2 = 'b';

// The read-back ids in request order, and each motor's share of them.
inline constexpr char kReadbackIds[] = "YDEGHJKMNPQVWSTZ";
// What a read-back asks for: the PWM frequency first, then the ids it counts. The frequency is
// taken when the board answers but is neither counted nor waited for (not every firmware knows it).
inline constexpr char kReadbackRequestIds[] = "~YDEGHJKMNPQVWSTZ";
// Motor 1's share holds the board's divider: motor 1's column edits it (and its reset sets it),
// so restoring motor 1 must read it back.
inline constexpr char kMotor1Ids[] = "YDGJMPVS";
inline constexpr char kMotor2Ids[] = "EHKNQWT";

// Read request for id X: 'r', 'd', X. The board answers with one frame of id X.
QByteArray read_request(char id);
QByteArray save_command();    // 's','a','v': store the parameters in EEPROM
QByteArray enable_command();  // 'e','n','a': enable the motor outputs

// Word frame: the value clamped to 0..65535, high byte first.
QByteArray word_frame(char letter, long long value);
// Byte-pair frame: each value reduced to its low 8 bits.
QByteArray byte_pair_frame(char letter, long long v1, long long v2);

// The divider from a 'Y' answer: v1 / 16, remainder dropped.
inline int divider_from_answer(int v1) {
  return v1 / 16;
}

}  // namespace velmarin::wire
