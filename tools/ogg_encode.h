// What the sound makers share: mono samples encoded as one Ogg Vorbis stream
// in memory. The stream's serial number is fixed by the caller, so a rerun of
// a maker gives the same bytes.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <string>
#include <vector>

// samples (-1..1, mono, at rate) as Ogg Vorbis at the given quality (-0.1
// to 1) into out; `encoder` names the maker in the stream's comments. False
// when the encoder refuses the rate or quality.
inline bool encode_ogg_vorbis(const std::vector<float> &samples, int rate, float quality, const char *encoder,
                              int serial, std::string &out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", encoder);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    ogg_page og;
    auto put = [&](const ogg_page &page) {
        out.append(reinterpret_cast<const char *>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char *>(page.body), size_t(page.body_len));
    };
    // The headers stand on pages of their own, before any sound.
    while (ogg_stream_flush(&os, &og) != 0) put(og);
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        size_t count = std::min<size_t>(1024, samples.size() - pos);
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, int(count));
            for (size_t i = 0; i < count; i++) buffer[0][i] = samples[pos + i];
            pos += count;
        }
        vorbis_analysis_wrote(&vd, int(count)); // 0 marks the end of the stream
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}
