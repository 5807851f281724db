// NetWorkTypes_cl: the message layouts, frame sub ids, property codes and response enumerations
// of the records exchanged with an embedded game module. The layouts are declared in
// ModuleStructs.cpp; CommonType converts them into the client-side records.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/ProtoConstants.h"

namespace protocol::NetWorkTypes_cl {

// The SEND and RECV sub ids are two separate series that both start at 0, so a number means
// nothing without its direction: 0 is USER_CHAT_MESSAGE when sent but USER_READY when received,
// and user chat is 7 on the receiving side. C_MAX_CHAR, C_IN_OUT_BUFFER_SIZE and the LEN and COUNT
// values are field lengths in ModuleStructs.cpp, so changing one moves the fields behind it. The
// property codes are written as std::uint8_t to match the elements of g_PropTypeList; PROP_NOPROP,
// 101, lies outside the run 0 to 9 and is not in that list.
#define QB_NETWORKTYPES_CL_CONSTANTS(X)                  \
    X(C_CORE_TIME, 8)                                    \
    X(C_MAX_CHAR, 1024)                                  \
    X(C_IN_OUT_BUFFER_SIZE, 2048)                        \
    X(C_MAIN_CMD_ID_CORE, 0)                             \
    X(C_MAIN_CMD_ID_FRAME, 1)                            \
    X(C_MAIN_CMD_ID_GAME, 2)                             \
    X(NAME_LEN, 32)                                      \
    X(GROUP_LEN, 32)                                     \
    X(UNDER_WRITE_LEN, 62)                               \
    X(PROPERTY_COUNT, 10)                                \
    X(C_FRAME_SEND_SUB_CMD_ID_USER_CHAT_MESSAGE, 0)      \
    X(C_FRAME_SEND_SUB_CMD_ID_SYSTEM_MESSAGE, 1)         \
    X(C_FRAME_SEND_SUB_CMD_ID_BUGLE_MESSAGE, 2)          \
    X(C_FRAME_SEND_SUB_CMD_ID_LOOKON_CHANGED, 3)         \
    X(C_FRAME_SEND_SUB_CMD_ID_EVENT_USER_ENTER, 4)       \
    X(C_FRAME_SEND_SUB_CMD_ID_EVENT_USER_LEAVE, 5)       \
    X(C_FRAME_SEND_SUB_CMD_ID_EVENT_USER_SCORE, 6)       \
    X(C_FRAME_SEND_SUB_CMD_ID_EVENT_USER_STATUS, 7)      \
    X(C_FRAME_SEND_SUB_CMD_ID_EVENT_PRESEND, 8)          \
    X(C_FRAME_SEND_SUB_CMD_ID_SCENE_MESSAGE, 9)          \
    X(C_FRAME_SEND_SUB_CMD_ID_RESET_MESSAGE, 10)         \
    X(C_FRAME_SEND_SUB_CMD_ID_GAME_MESSAGE, 11)          \
    X(C_FRAME_SEND_SUB_CMD_ID_SOUND_MESSAGE, 12)         \
    X(C_FRAME_SEND_SUB_CMD_ID_LOGON_MESSAGE, 13)         \
    X(C_FRAME_SEND_SUB_CMD_ID_ENTERROOM_MESSAGE, 14)     \
    X(C_FRAME_SEND_SUB_CMD_ID_LOOKON_MESSAGE, 15)        \
    X(C_FRAME_SEND_SUB_CMD_ID_EXIT_MESSAGE, 16)          \
    X(C_FRAME_RECV_SUB_CMD_ID_USER_READY, 0)             \
    X(C_FRAME_RECV_SUB_CMD_ID_GAME_UP, 1)                \
    X(C_FRAME_RECV_SUB_CMD_ID_SETFULLSCREEN, 2)          \
    X(C_FRAME_RECV_SUB_CMD_ID_CANCLE_FULLSCREEN, 3)      \
    X(C_FRAME_RECV_SUB_CMD_ID_RETURN, 4)                 \
    X(C_FRAME_RECV_SUB_CMD_ID_SOUND, 5)                  \
    X(C_FRAME_RECV_SUB_CMD_ID_CLICK, 6)                  \
    X(C_FRAME_RECV_SUB_CMD_ID_USER_CHAT, 7)              \
    X(C_FRAME_RECV_SUB_CMD_ID_GAMEWINDOW_HIDE, 8)        \
    X(C_FRAME_RECV_SUB_CMD_ID_GAMEWINDOW_SHOW, 9)        \
    X(C_FRAME_RECV_SUB_CMD_ID_CLOSE_WINDOW, 10)          \
    X(C_FRAME_RECV_SUB_CMD_ID_GETFOCUS, 11)              \
    X(C_FRAME_RECV_SUB_CMD_ID_LOSEFOCUS, 12)             \
    /* property codes (u8) */                            \
    X(PROP_NULL, std::uint8_t{0})                        \
    X(PROP_MEMBER_1, std::uint8_t{1})                    \
    X(PROP_MEMBER_2, std::uint8_t{2})                    \
    X(PROP_BIGBUGLE, std::uint8_t{3})                    \
    X(PROP_BUGLE, std::uint8_t{4})                       \
    X(PROP_MATCHRELIFE, std::uint8_t{5})                 \
    X(PROP_CHANAGENAME, std::uint8_t{6})                 \
    X(PROP_CHANAGESEX, std::uint8_t{7})                  \
    X(PROP_KICK, std::uint8_t{8})                        \
    X(PROP_SHELL, std::uint8_t{9})                       \
    X(PROP_NOPROP, std::uint8_t{101})

// Turns the list into C++ constants and has to precede g_PropTypeList, which is built from the
// PROP_ names. DeclareModule expands the same list again for the constant table, so an entry added
// above reaches both.
QB_NETWORKTYPES_CL_CONSTANTS(QB_PROTO_DECLARE)

// The ten property codes 0..9 in order.
inline constexpr std::uint8_t g_PropTypeList[] = {PROP_NULL, PROP_MEMBER_1, PROP_MEMBER_2, PROP_BIGBUGLE,
                                                  PROP_BUGLE, PROP_MATCHRELIFE, PROP_CHANAGENAME,
                                                  PROP_CHANAGESEX, PROP_KICK, PROP_SHELL};

// X gets the enumeration name E, the enumerator and its number. Passing E through lets the same
// list serve the declaration at the end of this header and the table in DeclareModule. The numbers
// run from 10 to 28 without a gap and are written out, so inserting or moving an entry does not
// renumber the others.
#define QB_ENUM_LogonRespond_en(X, E)                                                             \
    X(E, E_LOGON_RESPOND_SUCCESS_TO_CONNECT, 10) X(E, E_LOGON_RESPOND_FAIL_TO_CONNECT, 11)        \
    X(E, E_LOGON_RESPOND_SUCCESS_TO_LOGON, 12) X(E, E_LOGON_RESPOND_FAIL_TO_LOGON, 13)            \
    X(E, E_LOGON_RESPOND_NEED_UPDATE, 14) X(E, E_LOGON_RESPOND_REQUEST_GAME_PLAZA_VERSION, 15)    \
    X(E, E_LOGON_RESPOND_ACCOUNT_AVAILABLE, 16) X(E, E_LOGON_RESPOND_ACCOUNT_UNAVAILABLE, 17)     \
    X(E, E_LOGON_RESPOND_NICKNAME_AVAILABLE, 18) X(E, E_LOGON_RESPOND_NICKNAME_UNAVAILABLE, 19)   \
    X(E, E_LOGON_RESPOND_SUCCESS_TO_REGISTER, 20) X(E, E_LOGON_RESPOND_FAIL_TO_REGISTER, 21)      \
    X(E, E_LOGON_RESPOND_SUCCESS_TO_DOLE, 22) X(E, E_LOGON_RESPOND_FAIL_TO_DOLE, 23)              \
    X(E, E_LOGON_RESPOND_SUCCESS_TO_QUERY_USER, 24) X(E, E_LOGON_RESPOND_FAIL_TO_QUERY_USER, 25)  \
    X(E, E_LOGON_RESPOND_ATTENTIVE_USER_LOGON, 26) X(E, E_LOGON_RESPOND_ATTENTIVE_USER_SIT, 27)   \
    X(E, E_LOGON_RESPOND_ATTENTIVE_USER_LEAVE, 28)
// The range 20 to 29 overlaps LogonRespond_en, so a bare number must be kept together with its
// enumeration: 20 is SUCCESS_TO_ENTER here but SUCCESS_TO_REGISTER there. Success and failure do
// not follow odd and even either: 22 is a failure, 23 a success and 24 a failure again. Compare
// with the enumerators instead of testing ranges or parity.
#define QB_ENUM_RoomRespond_en(X, E)                                                              \
    X(E, E_ROOM_RESPOND_SUCCESS_TO_ENTER, 20) X(E, E_ROOM_RESPOND_FAIL_TO_ENTER, 21)              \
    X(E, E_ROOM_RESPOND_FAIL_TO_CONNECT, 22) X(E, E_ROOM_RESPOND_SUCCESS_TO_SIT, 23)              \
    X(E, E_ROOM_RESPOND_FAIL_TO_SIT, 24) X(E, E_ROOM_RESPOND_UPDATE_ROOM_ONLINE, 25)              \
    X(E, E_ROOM_RESPOND_SUCCESS_TO_QUERY_NICK_NAME, 26)                                           \
    X(E, E_ROOM_RESPOND_FAIL_TO_QUERY_NICK_NAME, 27)                                              \
    X(E, E_ROOM_RESPOND_SUCCESS_TO_TRANSFER_GOLD, 28)                                             \
    X(E, E_ROOM_RESPOND_FAIL_TO_TRANSFER_GOLD, 29)

// The enumerations are generated from the lists above, so a new response is added there and not
// here.
QB_PROTO_ENUM(LogonRespond_en, QB_ENUM_LogonRespond_en)
QB_PROTO_ENUM(RoomRespond_en, QB_ENUM_RoomRespond_en)

}  // namespace protocol::NetWorkTypes_cl
